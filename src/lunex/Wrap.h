// Generated wrapper functions. A class wrapper is a short list of members:
//
//   struct Framework_ThingWrap {                    // Thing: a plain typed class
//       static void Register(lunex::LuaState& L) {
//           L.OpenClass(Thing::StaticType(), &engine::Typed::StaticType());
//           L.AddFunction("Add", lunex::Fn<&Thing::Add>);
//           L.AddFunction("Log", lunex::Overloads<Thing, "Log", lunex::Pick<void(std::string)>(&Thing::Log),
//                                                  lunex::Pick<void(std::string, int)>(&Thing::Log)>);
//           L.AddFunction("New", lunex::Ctor<Thing, lunex::Args<>, lunex::Args<int>>);
//           L.AddFunction("__tostring", lunex::ToString);
//           L.AddVariable("name", lunex::Getter<&Thing::name>, lunex::Setter<&Thing::name>);
//           L.CloseClass();
//       }
//   };
// Classes derived from engine::Object also register "__eq" (lunex::ObjectEq) and are created by
// the engine, so their New is a wrapped factory function.
//
// Every generated function checks the argument count (or dispatches on it), converts each
// argument with Stack<T>, calls the member, pushes the result and turns every C++ exception into a
// script error. The error is raised only after the catch scope is left and every C++ object of the
// call is destroyed, so no C++ frame with live destructors is ever skipped by a longjmp.
//
// Callables: member functions (slot 1 is the object) and static or free functions (a wrapper's own
// static helper taking `Thing& self` first reads as an instance method from scripts).
// Parameters: Stack<T> kinds; `T&` to a non-class type is a by-reference parameter (converted from
// its slot and returned after the result); lunex::Out<T> is an output parameter (its slot is a
// placeholder and never read; returned after the result); lunex::VarArgs<T> as the last parameter
// takes every remaining argument.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lunex/Exceptions.h"
#include "lunex/Lua.h"
#include "lunex/ObjectModel.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"

namespace lunex {

// A string usable as a template argument: lunex::Overloads<Thing, "Log", ...>.
template <std::size_t N>
struct FixedString {
    char value[N];
    constexpr FixedString(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) value[i] = s[i];
    }
    constexpr const char* c_str() const { return value; }
};

// Picks one function of an overload set: lunex::Pick<int(int) const>(&Thing::Get).
template <class Sig>
constexpr Sig* Pick(Sig* f) {
    return f;
}
template <class Sig, class C>
constexpr Sig C::*Pick(Sig C::*m) {
    return m;
}

template <class T>
class Out {
public:
    explicit Out(T& slot) : slot_(slot) {}
    Out& operator=(const T& v) {
        slot_ = v;
        return *this;
    }
    T& Get() { return slot_; }

private:
    T& slot_;
};

template <class T>
struct VarArgs {
    std::vector<T> values;
};

template <class... P>
struct Args {};

// Raises the runtime's script exception with the script stack trace of L appended.
[[noreturn]] void Throw(lua_State* L, const std::string& message);

namespace detail {

// Called inside a catch handler: keeps the exception as the state's last error and its message
// for RaiseCaptured; returns -1.
int Capture(lua_State* L, std::exception_ptr error);
// Raises the captured message as a script error (an argument error names the position).
int RaiseCaptured(lua_State* L);
std::string CountMessage(int n);
[[noreturn]] void ThrowNilIndex(lua_State* L, int keyIdx);

template <int (*Body)(lua_State*)>
int Guarded(lua_State* L) {
    int n;
    try {
        n = Body(L);
    } catch (...) {
        std::exception_ptr e = std::current_exception();
        // A script error passing through (LuaJIT unwinds C++ frames for its errors) is no C++
        // exception: let it go on.
        if (!e) throw;
        n = Capture(L, std::move(e));
    }
    if (n < 0) return RaiseCaptured(L);
    return n;
}

template <class T>
struct TypeTag {
    static constexpr char tag = 0;
};

template <class T>
struct IsOut : std::false_type {};
template <class T>
struct IsOut<Out<T>> : std::true_type {};
template <class T>
struct IsVarArgs : std::false_type {};
template <class T>
struct IsVarArgs<VarArgs<T>> : std::true_type {};

// How a parameter of declared type P is read, stored for the call and passed.
template <class P, class Enable = void>
struct Arg {
    using D = std::remove_cvref_t<P>;
    using Stored = D;
    static constexpr bool kPushBack = false;
    static constexpr int kSlots = 1;
    static const void* Tag() { return &TypeTag<D>::tag; }
    static Stored Get(lua_State* L, int i) { return Stack<D>::Get(L, i); }
    static bool Test(lua_State* L, int i) { return TypeTraits<D>::Check(L, i); }
    static P Pass(Stored& s) { return static_cast<P>(std::move(s)); }
};

// A string buffer leased from this thread's spares and given back (emptied, capacity kept) when
// the call ends, so a string argument costs no allocation once the spares have grown.
class PooledString {
public:
    PooledString() {
        auto& spares = Spares();
        if (spares.empty()) {
            s_ = std::make_unique<std::string>();
        } else {
            s_ = std::move(spares.back());
            spares.pop_back();
        }
    }
    PooledString(PooledString&&) noexcept = default;
    PooledString& operator=(PooledString&&) = delete;
    ~PooledString() {
        if (!s_) return;
        auto& spares = Spares();
        // Few and small: a one-off huge argument gives its memory back.
        if (spares.size() < kMaxSpares && s_->capacity() <= kMaxKeptCapacity) {
            s_->clear();
            spares.push_back(std::move(s_));
        }
    }
    std::string& Str() { return *s_; }

private:
    static constexpr std::size_t kMaxSpares = 16;
    static constexpr std::size_t kMaxKeptCapacity = 4096;
    static std::vector<std::unique_ptr<std::string>>& Spares() {
        thread_local std::vector<std::unique_ptr<std::string>> spares = [] {
            std::vector<std::unique_ptr<std::string>> v;
            v.reserve(kMaxSpares);
            return v;
        }();
        return spares;
    }
    std::unique_ptr<std::string> s_;
};

// `const std::string&`: the callee only reads it, so the bytes go into a reused buffer.
template <class P>
struct Arg<P, std::enable_if_t<std::is_same_v<P, const std::string&>>> {
    using D = std::string;
    using Stored = PooledString;
    static constexpr bool kPushBack = false;
    static constexpr int kSlots = 1;
    static const void* Tag() { return &TypeTag<D>::tag; }
    static Stored Get(lua_State* L, int i) {
        std::string_view v = Stack<std::string_view>::Get(L, i);
        PooledString s;
        s.Str().assign(v.data(), v.size());
        return s;
    }
    static bool Test(lua_State* L, int i) { return TypeTraits<D>::Check(L, i); }
    static P Pass(Stored& s) { return s.Str(); }
};

// `const T*` / `T*` of a typed class.
template <class P>
struct Arg<P, std::enable_if_t<std::is_pointer_v<P> && TypedClass<std::remove_cv_t<std::remove_pointer_t<P>>>>> {
    using D = std::remove_cv_t<std::remove_pointer_t<P>>;
    using Stored = D*;
    static constexpr bool kPushBack = false;
    static constexpr int kSlots = 1;
    static const void* Tag() { return &TypeTag<D*>::tag; }
    static Stored Get(lua_State* L, int i) { return Stack<D*>::Get(L, i); }
    static bool Test(lua_State* L, int i) { return TypeTraits<D*>::Check(L, i); }
    static P Pass(Stored s) { return s; }
};

[[noreturn]] void ThrowNullReference(const engine::TypeInfo& type);
[[noreturn]] void ThrowDestroyed(const engine::TypeInfo& type);

// A reference to a typed class: must be a live object.
template <TypedClass D>
D& RequireObject(lua_State* L, int i) {
    // The common case inline: a live object of this class or a derived one.
    if (ObjectUd* ud = ToObjectUd(L, i)) {
        const engine::TypeInfo& want = D::StaticType();
        for (const engine::TypeInfo* t = ud->handle.type; t != nullptr; t = t->Base()) {
            if (t != &want) continue;
            if (engine::Typed* p = ud->handle.Get()) return *static_cast<D*>(p);
            break;
        }
    }
    bool destroyed = false;
    auto* p = static_cast<D*>(CheckObject(L, i, D::StaticType(), &destroyed));
    if (p == nullptr) {
        if (destroyed) ThrowDestroyed(D::StaticType());
        ThrowNullReference(D::StaticType());
    }
    return *p;
}

// The object a method or accessor works on: a live typed object, or the copy in a boxed record
// (so changes to it are written back into the script's value).
template <class C>
C& RequireSelf(lua_State* L, int i) {
    if constexpr (ScriptRecord<C>) {
        void* p = ToRecord(L, i, RecordInfo<C>::Type());
        if (p == nullptr) {
            if (lua_isnoneornil(L, i)) ThrowNullReference(RecordInfo<C>::Type());
            ThrowArgError(L, i, Stack<C>::Name());
        }
        return *static_cast<C*>(p);
    } else {
        return RequireObject<C>(L, i);
    }
}

template <class C>
bool SelfCheck(lua_State* L, int i) {
    if constexpr (ScriptRecord<C>) {
        return ToRecord(L, i, RecordInfo<C>::Type()) != nullptr;
    } else {
        return TypeTraits<C*>::Check(L, i);
    }
}

template <class P>
struct Arg<P, std::enable_if_t<std::is_reference_v<P> && TypedClass<std::remove_cvref_t<P>>>> {
    using D = std::remove_cvref_t<P>;
    using Stored = D*;
    static constexpr bool kPushBack = false;
    static constexpr int kSlots = 1;
    static const void* Tag() { return &TypeTag<D*>::tag; }
    static Stored Get(lua_State* L, int i) { return &RequireObject<D>(L, i); }
    static bool Test(lua_State* L, int i) { return TypeTraits<D*>::Check(L, i); }
    static P Pass(Stored s) { return *s; }
};

// By-reference parameter of a non-class type: converted, passed by reference, returned.
template <class P>
struct Arg<P, std::enable_if_t<std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                               !std::is_class_v<std::remove_reference_t<P>>>> {
    using D = std::remove_cvref_t<P>;
    using Stored = D;
    static constexpr bool kPushBack = true;
    static constexpr int kSlots = 1;
    static const void* Tag() { return &TypeTag<D>::tag; }
    static Stored Get(lua_State* L, int i) { return Stack<D>::Get(L, i); }
    static bool Test(lua_State* L, int i) { return TypeTraits<D>::Check(L, i); }
    static P Pass(Stored& s) { return s; }
};

template <class P>
struct Arg<P, std::enable_if_t<IsOut<std::remove_cvref_t<P>>::value>> {
    using O = std::remove_cvref_t<P>;
    using D = std::remove_cvref_t<decltype(std::declval<O&>().Get())>;
    using Stored = D;
    static constexpr bool kPushBack = true;
    static constexpr int kSlots = 1;
    static const void* Tag() { return &TypeTag<O>::tag; }
    static Stored Get(lua_State*, int) { return D{}; }
    static bool Test(lua_State*, int) { return true; }
    static O Pass(Stored& s) { return O(s); }
};

template <class P>
struct Arg<P, std::enable_if_t<IsVarArgs<std::remove_cvref_t<P>>::value>> {
    using V = std::remove_cvref_t<P>;
    using E = typename decltype(V::values)::value_type;
    using Stored = V;
    static constexpr bool kPushBack = false;
    static constexpr int kSlots = 0;
    static const void* Tag() { return &TypeTag<V>::tag; }
    static Stored Get(lua_State* L, int i) {
        V v;
        int top = lua_gettop(L);
        for (int k = i; k <= top; ++k) v.values.push_back(Stack<E>::Get(L, k));
        return v;
    }
    static bool Test(lua_State*, int) { return true; }
    static P Pass(Stored& s) { return static_cast<P>(s); }
};

// Result pushes.
template <class R>
void PushResult(lua_State* L, R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<D> && TypedClass<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        PushObject(L, const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(r));
    } else if constexpr (TypedClass<D>) {
        static_assert(std::is_lvalue_reference_v<R>, "typed class results are returned by reference or pointer");
        PushObject(L, const_cast<D*>(&r));
    } else if constexpr (ScriptEnum<D>) {
        StackTraits<D>::Push(L, r);
    } else {
        Stack<D>::Push(L, r);
    }
}

template <class F>
struct Sig;

template <class R, class... P>
struct SigBase {
    using Ret = R;
    using Params = std::tuple<P...>;
    static constexpr bool kVarArgs = (IsVarArgs<std::remove_cvref_t<P>>::value || ...);
    static constexpr int kParamSlots = (0 + ... + Arg<P>::kSlots);
};

// Pushes the by-reference and output parameters after the result; returns how many.
template <class... P, std::size_t... I>
int PushBack([[maybe_unused]] lua_State* L, [[maybe_unused]] std::tuple<typename Arg<P>::Stored...>& st,
             std::index_sequence<I...>) {
    int n = 0;
    (
        [&] {
            if constexpr (Arg<P>::kPushBack) {
                Stack<typename Arg<P>::D>::Push(L, std::get<I>(st));
                ++n;
            }
        }(),
        ...);
    return n;
}

template <class C, class R, class... P>
struct MemberSig : SigBase<R, P...> {
    using Class = C;
    static constexpr bool kMember = true;
    static constexpr int kArity = 1 + SigBase<R, P...>::kParamSlots;
    static void Tags(const void** out) {
        out[0] = &TypeTag<C*>::tag;
        int k = 1;
        ((out[k++] = Arg<P>::Tag()), ...);
    }
    // The type tests of slots from..n (slot 1 is the object).
    static bool TestFrom(lua_State* L, int from) {
        bool ok = from > 1 || SelfCheck<C>(L, 1);
        int k = 2;
        ((ok = ok && (k < from || Arg<P>::Test(L, k)), ++k), ...);
        return ok;
    }
    template <auto F, std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>) {
        C& self = RequireSelf<C>(L, 1);
        std::tuple<typename Arg<P>::Stored...> st{Arg<P>::Get(L, static_cast<int>(I) + 2)...};
        if constexpr (std::is_void_v<R>) {
            (self.*F)(Arg<P>::Pass(std::get<I>(st))...);
            return PushBack<P...>(L, st, std::index_sequence<I...>{});
        } else {
            decltype(auto) r = (self.*F)(Arg<P>::Pass(std::get<I>(st))...);
            PushResult<decltype(r)>(L, std::forward<decltype(r)>(r));
            return 1 + PushBack<P...>(L, st, std::index_sequence<I...>{});
        }
    }
    template <auto F>
    static int Call(lua_State* L) {
        return Call<F>(L, std::index_sequence_for<P...>{});
    }
};

template <class R, class... P>
struct FreeSig : SigBase<R, P...> {
    using Class = void;
    static constexpr bool kMember = false;
    static constexpr int kArity = SigBase<R, P...>::kParamSlots;
    static void Tags(const void** out) {
        int k = 0;
        ((out[k++] = Arg<P>::Tag()), ...);
    }
    static bool TestFrom(lua_State* L, int from) {
        bool ok = true;
        int k = 1;
        ((ok = ok && (k < from || Arg<P>::Test(L, k)), ++k), ...);
        (void)L;  // a function without parameters tests nothing
        return ok;
    }
    template <auto F, std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>) {
        std::tuple<typename Arg<P>::Stored...> st{Arg<P>::Get(L, static_cast<int>(I) + 1)...};
        if constexpr (std::is_void_v<R>) {
            F(Arg<P>::Pass(std::get<I>(st))...);
            return PushBack<P...>(L, st, std::index_sequence<I...>{});
        } else {
            decltype(auto) r = F(Arg<P>::Pass(std::get<I>(st))...);
            PushResult<decltype(r)>(L, std::forward<decltype(r)>(r));
            return 1 + PushBack<P...>(L, st, std::index_sequence<I...>{});
        }
    }
    template <auto F>
    static int Call(lua_State* L) {
        return Call<F>(L, std::index_sequence_for<P...>{});
    }
};

template <class C, class R, class... P>
struct Sig<R (C::*)(P...)> : MemberSig<C, R, P...> {};
template <class C, class R, class... P>
struct Sig<R (C::*)(P...) const> : MemberSig<C, R, P...> {};
template <class C, class R, class... P>
struct Sig<R (C::*)(P...) noexcept> : MemberSig<C, R, P...> {};
template <class C, class R, class... P>
struct Sig<R (C::*)(P...) const noexcept> : MemberSig<C, R, P...> {};
template <class R, class... P>
struct Sig<R (*)(P...)> : FreeSig<R, P...> {};
template <class R, class... P>
struct Sig<R (*)(P...) noexcept> : FreeSig<R, P...> {};

template <auto F>
using SigOf = Sig<decltype(F)>;

template <auto F>
int FnBody(lua_State* L) {
    using S = SigOf<F>;
    if constexpr (!S::kVarArgs) {
        int n = lua_gettop(L);
        if (n != S::kArity) throw LuaException(CountMessage(n));
    }
    return S::template Call<F>(L);
}

template <void (*F)(lua_State*)>
int RawVoidBody(lua_State* L) {
    F(L);
    return 0;
}

// Overload candidates: a function (FnCand) or a constructor signature (CtorCand), each with its
// argument count, per-slot type tags, type tests and call.
template <auto F>
struct FnCand {
    using S = SigOf<F>;
    static_assert(!S::kVarArgs, "a variable argument list cannot be one of several signatures");
    static constexpr int kArity = S::kArity;
    static void Tags(const void** out) { S::Tags(out); }
    static bool TestFrom(lua_State* L, int from) { return S::TestFrom(L, from); }
    static int Call(lua_State* L) { return S::template Call<F>(L); }
};

template <class T, class A>
struct CtorCand;
template <class T, class... P>
struct CtorCand<T, Args<P...>> {
    static_assert(!EngineClass<T>, "engine objects are created by the engine: wrap its factory function");
    static constexpr int kArity = sizeof...(P);
    static void Tags(const void** out) {
        int k = 0;
        ((out[k++] = Arg<P>::Tag()), ...);
        (void)out;
        (void)k;
    }
    static bool TestFrom(lua_State* L, int from) {
        bool ok = true;
        int k = 1;
        ((ok = ok && (k < from || Arg<P>::Test(L, k)), ++k), ...);
        (void)L;
        (void)from;
        return ok;
    }
    template <std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>) {
        std::tuple<typename Arg<P>::Stored...> st{Arg<P>::Get(L, static_cast<int>(I) + 1)...};
        (void)st;
        if constexpr (ScriptRecord<T>) {
            PushRecord(L, T{Arg<P>::Pass(std::get<I>(st))...});
        } else {
            PushShared(L, std::make_shared<T>(Arg<P>::Pass(std::get<I>(st))...));
        }
        return 1;
    }
    static int Call(lua_State* L) { return Call(L, std::index_sequence_for<P...>{}); }
};

constexpr int kMaxSlots = 32;

template <int N>
struct TagTable {
    int arity[N];
    const void* tags[N][kMaxSlots];
};

template <class... Cands>
const TagTable<sizeof...(Cands)>& CandidateTags() {
    static_assert(((Cands::kArity <= kMaxSlots) && ...), "too many parameters");
    static const TagTable<sizeof...(Cands)> table = [] {
        TagTable<sizeof...(Cands)> t{};
        int k = 0;
        ((t.arity[k] = Cands::kArity, Cands::Tags(t.tags[k]), ++k), ...);
        return t;
    }();
    return table;
}

// 1-based position of the first slot at which the candidates of length n differ; n + 1 when
// there are fewer than two of them or they agree everywhere. Sets *count to their number.
template <int N>
int FirstDifference(const TagTable<N>& t, int n, int* count) {
    int c0 = -1;
    *count = 0;
    for (int c = 0; c < N; ++c) {
        if (t.arity[c] != n) continue;
        ++*count;
        if (c0 < 0) c0 = c;
    }
    if (*count < 2) return n + 1;
    for (int pos = 0; pos < n; ++pos) {
        for (int c = c0 + 1; c < N; ++c) {
            if (t.arity[c] == n && t.tags[c][pos] != t.tags[c0][pos]) return pos + 1;
        }
    }
    return n + 1;
}

// Runs the first accepted candidate; -2 when none takes the arguments. A lone candidate of the
// call's length is run untested (its conversions report a bad argument) unless kTestAll.
template <bool kTestAll, class... Cands>
int DispatchTested(lua_State* L) {
    const auto& tags = CandidateTags<Cands...>();
    int n = lua_gettop(L);
    int count = 0;
    int from = FirstDifference(tags, n, &count);
    int result = -2;
    bool done = false;
    (
        [&] {
            if (done || Cands::kArity != n) return;
            if (count > 1 && !Cands::TestFrom(L, from)) return;
            if (kTestAll && count <= 1 && !Cands::TestFrom(L, 1)) return;
            done = true;
            result = Cands::Call(L);
        }(),
        ...);
    return result;
}

template <class... Cands>
int Dispatch(lua_State* L) {
    return DispatchTested<false, Cands...>(L);
}

// The registered type of a class or record.
template <class T>
const engine::TypeInfo& TypeOf() {
    if constexpr (ScriptRecord<T>) {
        return RecordInfo<T>::Type();
    } else {
        return T::StaticType();
    }
}

template <class T, FixedString Name, bool kTestAll, auto... Fs>
int OverloadsBody(lua_State* L) {
    int r = DispatchTested<kTestAll, FnCand<Fs>...>(L);
    if (r == -2) {
        Throw(L, std::string("invalid arguments to method: ") + TypeOf<T>().FullName() + "." + Name.c_str());
    }
    return r;
}

template <class T, class... Sigs>
int CtorBody(lua_State* L) {
    int r;
    if constexpr (ScriptRecord<T>) {
        // A record also has the no-argument form: every field zero.
        r = Dispatch<CtorCand<T, Args<>>, CtorCand<T, Sigs>...>(L);
    } else if constexpr (sizeof...(Sigs) == 0) {
        r = Dispatch<CtorCand<T, Args<>>>(L);
    } else {
        r = Dispatch<CtorCand<T, Sigs>...>(L);
    }
    if (r == -2) Throw(L, std::string("invalid arguments to ctor method: ") + TypeOf<T>().FullName() + ".New");
    return r;
}

// --- Variables ---------------------------------------------------------------------------------

template <class M>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
    using Class = C;
    using Type = M;
};

template <class F>
struct FirstParam;
template <class R, class P0, class... P>
struct FirstParam<R (*)(P0, P...)> {
    using Type = P0;
};
template <class R, class P0, class... P>
struct FirstParam<R (*)(P0, P...) noexcept> {
    using Type = P0;
};

template <class F>
struct LastParam;
template <class R, class... P>
struct LastParam<R (*)(P...)> {
    using Type = std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>;
};
template <class R, class... P>
struct LastParam<R (*)(P...) noexcept> {
    using Type = std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>;
};
template <class C, class R, class P>
struct LastParam<R (C::*)(P)> {
    using Type = P;
};
template <class C, class R, class P>
struct LastParam<R (C::*)(P) noexcept> {
    using Type = P;
};

// The object of an instance variable: nil or a destroyed engine object raises
// "attempt to index {name} on a nil value" with the name in slot keyIdx.
template <class C>
C& VarReceiver(lua_State* L, int keyIdx) {
    if constexpr (ScriptRecord<C>) {
        void* p = ToRecord(L, 1, RecordInfo<C>::Type());
        if (p == nullptr) {
            if (lua_isnoneornil(L, 1)) ThrowNilIndex(L, keyIdx);
            ThrowArgError(L, 1, Stack<C>::Name());
        }
        return *static_cast<C*>(p);
    } else {
        auto* p = static_cast<C*>(CheckObject(L, 1, C::StaticType(), nullptr));
        if (p == nullptr) ThrowNilIndex(L, keyIdx);
        return *p;
    }
}

template <auto G>
int GetterBody(lua_State* L) {
    using GT = decltype(G);
    if constexpr (std::is_member_object_pointer_v<GT>) {
        using C = typename MemberOf<GT>::Class;
        C& self = VarReceiver<C>(L, 2);
        PushResult<decltype((self.*G))>(L, self.*G);
    } else if constexpr (std::is_member_function_pointer_v<GT>) {
        using C = typename Sig<GT>::Class;
        C& self = VarReceiver<C>(L, 2);
        decltype(auto) r = (self.*G)();
        PushResult<decltype(r)>(L, std::forward<decltype(r)>(r));
    } else if constexpr (std::is_pointer_v<GT> && std::is_function_v<std::remove_pointer_t<GT>>) {
        if constexpr (Sig<GT>::kArity == 0) {
            decltype(auto) r = G();
            PushResult<decltype(r)>(L, std::forward<decltype(r)>(r));
        } else {
            using C = std::remove_cvref_t<typename FirstParam<GT>::Type>;
            C& self = VarReceiver<C>(L, 2);
            decltype(auto) r = G(self);
            PushResult<decltype(r)>(L, std::forward<decltype(r)>(r));
        }
    } else {
        static_assert(std::is_pointer_v<GT>, "a getter is a data member, a function or a static variable");
        PushResult<decltype((*G))>(L, *G);
    }
    return 1;
}

[[noreturn]] void ThrowBadValue(lua_State* L, const char* message);

// The value of a property assignment (slot 2; the property's name is in slot 3): a value of the
// wrong kind is reported against the property, not against the lookup that ran the setter.
template <class P>
typename Arg<P>::Stored SetterValue(lua_State* L) {
    try {
        return Arg<P>::Get(L, 2);
    } catch (const ArgError& e) {
        ThrowBadValue(L, e.what());
    }
}

template <auto S>
int SetterBody(lua_State* L) {
    using ST = decltype(S);
    if constexpr (std::is_member_object_pointer_v<ST>) {
        using C = typename MemberOf<ST>::Class;
        using M = typename MemberOf<ST>::Type;
        C& self = VarReceiver<C>(L, 3);
        typename Arg<M>::Stored v = SetterValue<M>(L);
        self.*S = Arg<M>::Pass(v);
    } else if constexpr (std::is_member_function_pointer_v<ST>) {
        using C = typename Sig<ST>::Class;
        using P = typename LastParam<ST>::Type;
        C& self = VarReceiver<C>(L, 3);
        typename Arg<P>::Stored v = SetterValue<P>(L);
        (self.*S)(Arg<P>::Pass(v));
    } else if constexpr (std::is_pointer_v<ST> && std::is_function_v<std::remove_pointer_t<ST>>) {
        using P = typename LastParam<ST>::Type;
        if constexpr (Sig<ST>::kArity == 1) {
            typename Arg<P>::Stored v = SetterValue<P>(L);
            S(Arg<P>::Pass(v));
        } else {
            using C = std::remove_cvref_t<typename FirstParam<ST>::Type>;
            C& self = VarReceiver<C>(L, 3);
            typename Arg<P>::Stored v = SetterValue<P>(L);
            S(self, Arg<P>::Pass(v));
        }
    } else {
        static_assert(std::is_pointer_v<ST>, "a setter is a data member, a function or a static variable");
        using M = std::remove_pointer_t<ST>;
        typename Arg<M>::Stored v = SetterValue<M>(L);
        *S = Arg<M>::Pass(v);
    }
    return 0;
}

template <class T>
int RecordNewBody(lua_State* L) {
    PushRecord(L, T{});
    return 1;
}

template <auto V>
int EnumGetterBody(lua_State* L) {
    using E = decltype(V);
    StackTraits<E>::Push(L, V);
    return 1;
}

template <ScriptEnum E>
bool EnumTest(lua_State* L, int idx) {
    return Stack<E>::Test(L, idx);
}
template <ScriptEnum E>
void EnumPush(lua_State* L, const E& v) {
    PushEnum(L, EnumInfo<E>::Type(), static_cast<std::int64_t>(v));
}

}  // namespace detail

// A function with one signature; a wrong number of arguments raises
// "no overload for method takes '{n}' arguments".
template <auto F>
int Fn(lua_State* L) {
    return detail::Guarded<&detail::FnBody<F>>(L);
}

// A runtime-style function written against the stack: void(lua_State*) returning nothing, or
// int(lua_State*) returning its result count; exceptions become script errors.
template <auto F>
int RawFn(lua_State* L) {
    if constexpr (std::is_same_v<decltype(F), void (*)(lua_State*)>) {
        return detail::Guarded<&detail::RawVoidBody<F>>(L);
    } else {
        return detail::Guarded<F>(L);
    }
}

// A method with several signatures (or optional parameters, one signature per length): the
// candidates with the call's argument count are tried in the given order by their type tests; none
// raises "invalid arguments to method: {T's full name}.{Name}" with the stack trace.
template <class T, FixedString Name, auto... Fs>
int Overloads(lua_State* L) {
    return detail::Guarded<&detail::OverloadsBody<T, Name, false, Fs...>>(L);
}

// The same, with every argument type-tested even where one signature has the call's length, so
// any call that fits no signature raises "invalid arguments to method: {T's full name}.{Name}".
template <class T, FixedString Name, auto... Fs>
int CheckedOverloads(lua_State* L) {
    return detail::Guarded<&detail::OverloadsBody<T, Name, true, Fs...>>(L);
}

// New for a plain typed class: one lunex::Args<...> per public constructor (none: the default
// constructor). The script holds a share of the new object. For a boxed record the arguments are
// its fields in order (aggregate initialisation), and the no-argument form always exists. No match
// raises "invalid arguments to ctor method: {T's full name}.New".
template <class T, class... Sigs>
int Ctor(lua_State* L) {
    return detail::Guarded<&detail::CtorBody<T, Sigs...>>(L);
}

// Variable accessors: a data member, a static variable (pointer), a member function, a static
// function, or a function taking the object first. Instance accessors on a nil or destroyed
// object raise "attempt to index {name} on a nil value".
template <auto G>
int Getter(lua_State* L) {
    return detail::Guarded<&detail::GetterBody<G>>(L);
}
template <auto S>
int Setter(lua_State* L) {
    return detail::Guarded<&detail::SetterBody<S>>(L);
}

// Enumerations: a value's getter, IntToEnum (slot 1 read as a number without a check, truncated
// toward zero to 32 bits; values that name no member included) and the per-type hooks that the
// enumeration's registration fills.
template <auto V>
int EnumValue(lua_State* L) {
    return detail::EnumGetterBody<V>(L);
}
template <ScriptEnum E>
int IntToEnum(lua_State* L) {
    lua_Number d = lua_tonumber(L, 1);
    detail::PushEnum(L, EnumInfo<E>::Type(), detail::TruncateNumber<std::int32_t>(d));
    return 1;
}
template <ScriptEnum E>
void RegisterEnumTraits() {
    TypeTraits<E>::Check = &detail::EnumTest<E>;
    StackTraits<E>::Push = &detail::EnumPush<E>;
}

// New for a record that declares no constructor: every field zero, whatever the arguments.
template <ScriptRecord T>
int RecordNew(lua_State* L) {
    return detail::Guarded<&detail::RecordNewBody<T>>(L);
}

// __eq under the engine's object equality: the same object, or both nil or destroyed.
int ObjectEq(lua_State* L);
// The shared __tostring: the text form of the object in slot 1, nil when it has none.
int ToString(lua_State* L);

}  // namespace lunex
