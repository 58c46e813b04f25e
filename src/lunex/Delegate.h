// Typed callbacks that client code invokes and that scripts can back with functions.
//
// A delegate type is a distinct class per callback kind, even where two kinds share a signature:
//
//   LUNEX_DELEGATE(HttpDone, "Framework.HttpDone", void(bool, std::string_view));
//
// A delegate value is immutable and cheap to copy: an invocation list of entries (a target and a
// method), shared by every copy. An empty list is "no delegate" (it tests false and pushes as
// nil). `a + b` appends b's entries, `a - b` removes the last run of b's entries (one occurrence),
// and invoking calls every entry in order and returns the last result. Entries are equal when
// they have the same target object and the same method, so two delegates built over one script
// bridge compare equal.
//
// Script functions reach a delegate through a bridge (DelegateBridge): the function, an optional
// target table passed first, and the method that delegates over the bridge invoke. Bridges are
// shared per (function, table, delegate type) through each state's weak bridge registry; the
// delegate factory builds and registers them (see ScriptBridge in DelegateBridge.h).
//
// In scripts a delegate is an object of its run-time type with the delegate metatable: `d + f`
// adds a function (built for d's type by the installed creator hook), `d - f` removes the first
// entry bound to f and `d - d2` the first entry whose bridge equals d2's. Event members are
// assigned event objects made by `ev + f` and `ev - f` (EventObject, EventOp).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Type.h"
#include "lunex/Exceptions.h"
#include "lunex/Lua.h"
#include "lunex/LuaRef.h"
#include "lunex/ObjectModel.h"
#include "lunex/Stack.h"
#include "lunex/Wrap.h"

namespace lunex {

class LuaState;

// The type root of every delegate type ("System.Delegate").
const engine::TypeInfo& DelegateRootType();

// A method pointer of some delegate signature, stored without its type. Only the delegate type
// that stored it casts it back.
using DelegateMethod = void (*)();

// The script-delegate base: a script function, an optional target table and the method that
// delegates built over this bridge invoke. Main thread only.
class DelegateBridge {
public:
    DelegateBridge(LuaFunctionPtr func, LuaTablePtr self) : func_(std::move(func)), self_(std::move(self)) {}
    virtual ~DelegateBridge() = default;
    DelegateBridge(const DelegateBridge&) = delete;
    DelegateBridge& operator=(const DelegateBridge&) = delete;

    const LuaFunctionPtr& GetFunction() const { return func_; }
    const LuaTablePtr& GetTable() const { return self_; }
    // The delegate type this bridge serves.
    virtual const engine::TypeInfo& DelegateType() const = 0;

    // Absent: neither the function nor the table is held any more.
    bool IsAbsent() const;
    // The same script function and the same table (two missing tables are equal), and the
    // function is not released.
    bool Equals(const DelegateBridge& other) const;
    // Clears the bound method, drops one hold of the function and of the table and forgets both.
    void Dispose();

    DelegateMethod BoundMethod() const { return bound_; }
    void SetBoundMethod(DelegateMethod method) { bound_ = method; }

protected:
    LuaFunctionPtr func_;
    LuaTablePtr self_;
    DelegateMethod bound_ = nullptr;
};

// One entry of an invocation list.
struct DelegateEntry {
    std::shared_ptr<void> target;       // what the method is called on (may be null)
    DelegateBridge* bridge = nullptr;   // the target as a bridge, when the entry calls a script
    DelegateMethod method = nullptr;

    friend bool operator==(const DelegateEntry& a, const DelegateEntry& b) {
        return a.target == b.target && a.method == b.method;
    }
};

// The immutable invocation list behind a delegate value; its run-time type is the delegate type.
class DelegateList final : public engine::Typed {
public:
    DelegateList(const engine::TypeInfo& type, std::vector<DelegateEntry> entries)
        : type_(&type), entries_(std::move(entries)) {}
    const engine::TypeInfo& GetType() const override { return *type_; }
    const std::vector<DelegateEntry>& Entries() const { return entries_; }

private:
    const engine::TypeInfo* type_;
    std::vector<DelegateEntry> entries_;
};

// A delegate value whose type is known at run time only.
class DelegateBase {
public:
    DelegateBase() = default;
    DelegateBase(std::nullptr_t) {}

    explicit operator bool() const { return list_ != nullptr; }
    // The run-time delegate type; null for no delegate.
    const engine::TypeInfo* RuntimeType() const { return list_ ? &list_->GetType() : nullptr; }
    std::span<const DelegateEntry> Entries() const {
        if (!list_) return {};
        return std::span<const DelegateEntry>(list_->Entries());
    }
    std::size_t Count() const { return list_ ? list_->Entries().size() : 0; }
    // The bridge of the last entry, when that entry calls a script.
    DelegateBridge* Target() const { return list_ ? list_->Entries().back().bridge : nullptr; }
    // The very same delegate object (copies of one value, or the one shared empty default).
    bool IsSameObject(const DelegateBase& other) const { return list_ == other.list_; }
    const std::shared_ptr<const DelegateList>& List() const { return list_; }

    // Same type and equal entries in the same order; no delegate equals only no delegate.
    friend bool operator==(const DelegateBase& a, const DelegateBase& b);

    // a's entries then b's. Delegates of two different types raise LuaException.
    static DelegateBase Combine(const DelegateBase& a, const DelegateBase& b);
    // a without the last occurrence of b's entries as a run; a unchanged when there is none.
    static DelegateBase Remove(const DelegateBase& a, const DelegateBase& b);
    // a without its entry at index; no delegate when that was the only one.
    static DelegateBase RemoveAt(const DelegateBase& a, std::size_t index);
    // One entry of `type` calling method on target.
    static DelegateBase Over(const engine::TypeInfo& type, std::shared_ptr<void> target, DelegateBridge* bridge,
                             DelegateMethod method);
    static DelegateBase FromList(std::shared_ptr<const DelegateList> list) { return DelegateBase(std::move(list)); }

protected:
    explicit DelegateBase(std::shared_ptr<const DelegateList> list) : list_(std::move(list)) {}
    std::shared_ptr<const DelegateList> list_;
};

template <class Self, class Sig>
class Delegate;

template <class Self, class R, class... A>
class Delegate<Self, R(A...)> : public DelegateBase {
public:
    using Signature = R(A...);
    using Result = R;
    // How an entry's method is called: with the entry's target first.
    using Invoker = R (*)(void*, A...);

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A delegate over a C++ callable. Each construction is its own entry: copies of the delegate
    // compare equal, two delegates made from the same lambda do not.
    template <class F>
        requires(!std::is_base_of_v<DelegateBase, std::remove_cvref_t<F>> &&
                 !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
    Delegate(F&& f) {
        using Fn = std::decay_t<F>;
        DelegateEntry e;
        e.target = std::make_shared<Fn>(std::forward<F>(f));
        e.method = reinterpret_cast<DelegateMethod>(&InvokeCallable<Fn>);
        list_ = std::make_shared<const DelegateList>(Self::StaticType(), std::vector<DelegateEntry>{std::move(e)});
    }

    // One entry calling invoker on target (bridge: the target as a bridge, or null).
    static Self Over(std::shared_ptr<void> target, DelegateBridge* bridge, Invoker invoker) {
        return Wrap(DelegateBase::Over(Self::StaticType(), std::move(target), bridge,
                                       reinterpret_cast<DelegateMethod>(invoker)));
    }
    // The same delegate with its static type: no delegate stays none; another type raises
    // LuaException.
    static Self Cast(const DelegateBase& d) {
        if (d && d.RuntimeType() != &Self::StaticType()) {
            throw LuaException("delegate of type " + d.RuntimeType()->FullName() + " is not a " +
                               Self::StaticType().FullName());
        }
        return Wrap(d);
    }

    // Calls every entry in order and returns the last result. Invoking no delegate raises
    // NullReferenceError; an entry that throws ends the invocation.
    R operator()(A... a) const {
        std::shared_ptr<const DelegateList> list = list_;  // an entry may replace this delegate
        if (!list) throw NullReferenceError("delegate " + Self::StaticType().FullName() + " is empty");
        const std::vector<DelegateEntry>& entries = list->Entries();
        const std::size_t last = entries.size() - 1;
        for (std::size_t i = 0; i < last; ++i) CallEntry(entries[i], a...);
        return CallEntry(entries[last], a...);
    }
    R Invoke(A... a) const { return (*this)(a...); }

    friend Self operator+(const Self& a, const Self& b) { return Wrap(Combine(a, b)); }
    friend Self operator-(const Self& a, const Self& b) { return Wrap(Remove(a, b)); }
    Self& operator+=(const Self& b) {
        list_ = Combine(*this, b).List();
        return static_cast<Self&>(*this);
    }
    Self& operator-=(const Self& b) {
        list_ = Remove(*this, b).List();
        return static_cast<Self&>(*this);
    }

private:
    static Self Wrap(const DelegateBase& d) {
        Self s;
        s.list_ = d.List();
        return s;
    }
    static R CallEntry(const DelegateEntry& e, A... a) {
        return reinterpret_cast<Invoker>(e.method)(e.target.get(), a...);
    }
    template <class Fn>
    static R InvokeCallable(void* target, A... a) {
        if constexpr (std::is_void_v<R>) {
            (*static_cast<Fn*>(target))(a...);
        } else {
            return (*static_cast<Fn*>(target))(a...);
        }
    }
};

// Declares a delegate type: its class, its script-visible full name and its signature.
#define LUNEX_DELEGATE(Name, FullNameText, ...)                                                         \
    struct Name : ::lunex::Delegate<Name, __VA_ARGS__> {                                                \
        using ::lunex::Delegate<Name, __VA_ARGS__>::Delegate;                                           \
        static const ::engine::TypeInfo& StaticType() {                                                 \
            static const ::engine::TypeInfo info_(FullNameText, &::lunex::DelegateRootType(), nullptr); \
            return info_;                                                                               \
        }                                                                                               \
    }

template <class T>
concept DelegateType = std::is_base_of_v<DelegateBase, T> && requires {
    typename T::Signature;
    { T::StaticType() } -> std::same_as<const engine::TypeInfo&>;
};

// --- Hooks filled by the delegate factory's access point -------------------------------------

struct DelegateHooks {
    // A delegate of the run-time `type` from a script function (shared bridge rules apply); used
    // by `d + f` and `ev + f` / `ev - f` in scripts.
    static inline DelegateBase (*createByType)(const engine::TypeInfo& type, const LuaFunctionPtr& func) = nullptr;
};

// --- Removal of script entries ----------------------------------------------------------------

// obj without its first entry whose bridge is not absent and holds func (whatever its table);
// one hold of that bridge's function goes to func's state's deferred release. obj unchanged when
// nothing matches.
DelegateBase RemoveFunctionEntry(const DelegateBase& obj, const LuaFunctionPtr& func);
// When dg's target is a live bridge: obj without its first entry whose bridge equals it, one hold
// of that bridge's function and then of its table going to the deferred release. Otherwise the
// plain removal of dg from obj, releasing nothing.
DelegateBase RemoveBridgeEntry(const DelegateBase& obj, const DelegateBase& dg);

// --- The per-state bridge registry --------------------------------------------------------------

struct BridgeKey {
    const LuaBaseRef* func = nullptr;
    const LuaBaseRef* table = nullptr;
    bool withSelf = false;
    const engine::TypeInfo* type = nullptr;
    friend bool operator==(const BridgeKey&, const BridgeKey&) = default;
};

// Weak: an entry does not keep its bridge; a look-up that finds the bridge gone drops the entry.
class BridgeRegistry {
public:
    // The registry of the state that owns L, created on first use and gone with the state.
    static BridgeRegistry& Of(lua_State* L);

    std::shared_ptr<DelegateBridge> Find(const BridgeKey& key);
    // Stores bridge under key, replacing an older entry; nothing when the key's function is not a
    // live reference.
    void Add(const BridgeKey& key, const std::shared_ptr<DelegateBridge>& bridge);
    // Drops every entry whose bridge is gone; returns how many went.
    std::size_t Prune();
    std::size_t Size() const;

    BridgeRegistry();
    ~BridgeRegistry();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// --- Script side ------------------------------------------------------------------------------

namespace detail {
// Pushes the delegate (nil for none) as an object of its run-time type with the delegate metatable.
void PushDelegate(lua_State* L, const DelegateBase& d);
// The delegate at idx, when idx holds one (of `type` exactly, when type is given).
std::shared_ptr<const DelegateList> ToDelegateList(lua_State* L, int idx, const engine::TypeInfo* type);
// The delegate-type test: nil, a delegate object of exactly `type`, or an object slot whose
// object is gone.
bool TestDelegate(lua_State* L, int idx, const engine::TypeInfo& type);
[[noreturn]] void ThrowDelegateNotRegistered(const engine::TypeInfo& type);
}  // namespace detail

// A delegate parameter or field: nil gives none, a function a new delegate of D from the per-type
// delegate traits, a delegate object of D itself; anything else is an argument error.
template <DelegateType D>
struct Stack<D> {
    static std::string Name() { return D::StaticType().FullName(); }
    static D Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return D();
        if (t == LUA_TFUNCTION) {
            auto create = DelegateTraits<D>::Create;
            if (create == nullptr) detail::ThrowDelegateNotRegistered(D::StaticType());
            return create(Stack<LuaFunctionPtr>::Get(L, idx), nullptr, false);
        }
        if (auto list = detail::ToDelegateList(L, idx, &D::StaticType())) return D::Cast(DelegateBase::FromList(list));
        detail::ThrowArgError(L, idx, Name());
    }
    static bool Test(lua_State* L, int idx) { return detail::TestDelegate(L, idx, D::StaticType()); }
    static void Push(lua_State* L, const D& d) { detail::PushDelegate(L, d); }
};

// --- Script constructors ----------------------------------------------------------------------

namespace detail {
template <DelegateType D>
int DelegateConstructorBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 1 || (lua_type(L, 1) != LUA_TFUNCTION && !lua_isnil(L, 1))) ThrowArgError(L, 1, "function");
    LuaFunctionPtr func = Stack<LuaFunctionPtr>::Get(L, 1);
    auto create = DelegateTraits<D>::Create;
    if (create == nullptr) ThrowDelegateNotRegistered(D::StaticType());
    D d;
    if (n == 1) {
        d = create(func, nullptr, false);
    } else {
        LuaTablePtr self = Stack<LuaTablePtr>::Get(L, 2);
        d = create(func, self, true);
    }
    Stack<D>::Push(L, d);
    return 1;
}
}  // namespace detail

// The script constructor of delegate type D: D(f) gives a delegate calling f, D(f, t) one calling
// f with t first (arguments after the second are not read), D(nil) the type's empty default. A
// missing argument or one of another kind is an argument error ("function expected, got ...",
// "table expected, got ..."). The binding registry and the wrappers of classes that declare a
// delegate type register the same function:
//   L.AddFunction("LoadHandler", lunex::DelegateConstructor<Delegates::Framework_WWWImageCache_LoadHandler>);
template <DelegateType D>
int DelegateConstructor(lua_State* L) {
    return detail::Guarded<&detail::DelegateConstructorBody<D>>(L);
}

// --- Event members ----------------------------------------------------------------------------

// Operations of an event object; 0 is none.
enum class EventOp { Add = 1, Sub = 2 };

// What `ev + f` and `ev - f` make in scripts: the event's delegate type and name, the operation
// and the delegate built from f. An event member's getter pushes a fresh one with no operation.
class EventObject final : public engine::Typed {
    KIV_TYPE(EventObject, engine::Typed, "lunex.EventObject")

    EventObject(const engine::TypeInfo& eventType, std::string name, EventOp op = EventOp{}, DelegateBase d = {})
        : eventType_(&eventType), name_(std::move(name)), op_(op), delegate_(std::move(d)) {}

    const engine::TypeInfo& EventType() const { return *eventType_; }
    const std::string& Name() const { return name_; }
    EventOp Op() const { return op_; }
    const DelegateBase& GetDelegate() const { return delegate_; }

private:
    const engine::TypeInfo* eventType_;
    std::string name_;
    EventOp op_;
    DelegateBase delegate_;
};

// Registers the enumeration of event operations (Add, Sub) into the open module.
struct EventOpWrap {
    static void Register(LuaState& state);
};

namespace detail {
void PushEventObject(lua_State* L, std::shared_ptr<EventObject> ev);
// The event object in slot idx: a non-userdata throws the event-assignment error, a userdata of
// another kind an argument error.
std::shared_ptr<EventObject> CheckEventAssignment(lua_State* L, int idx, const std::string& eventFullName,
                                                  const std::string& declaringType);

template <auto Member, FixedString Name>
int EventGetterBody(lua_State* L) {
    using D = typename MemberOf<decltype(Member)>::Type;
    PushEventObject(L, std::make_shared<EventObject>(D::StaticType(), Name.c_str()));
    return 1;
}

template <auto Member, FixedString Name>
int EventSetterBody(lua_State* L) {
    using C = typename MemberOf<decltype(Member)>::Class;
    using D = typename MemberOf<decltype(Member)>::Type;
    C& self = RequireSelf<C>(L, 1);
    const std::string& declaring = C::StaticType().FullName();
    std::shared_ptr<EventObject> ev = CheckEventAssignment(L, 2, declaring + "." + Name.c_str(), declaring);
    if (ev->Op() == EventOp::Add) {
        self.*Member += D::Cast(ev->GetDelegate());
    } else if (ev->Op() == EventOp::Sub) {
        self.*Member -= D::Cast(ev->GetDelegate());
    }
    return 0;
}
}  // namespace detail

// An event member: a delegate-typed data member that scripts change only through event objects:
//   L.AddVariable("OnDone", lunex::EventGetter<&Room::OnDone, "OnDone">, lunex::EventSetter<&Room::OnDone, "OnDone">);
//   room.OnDone = room.OnDone + f      room.OnDone = room.OnDone - f
template <auto Member, FixedString Name>
int EventGetter(lua_State* L) {
    return detail::Guarded<&detail::EventGetterBody<Member, Name>>(L);
}
template <auto Member, FixedString Name>
int EventSetter(lua_State* L) {
    return detail::Guarded<&detail::EventSetterBody<Member, Name>>(L);
}

}  // namespace lunex

LUNEX_ENUM(lunex::EventOp, "lunex.EventOp");
