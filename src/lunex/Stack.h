// Conversions between script values and client values, by C++ type: Stack<T> gives
//   Get(L, i)   the argument conversion (raises ArgError "{0} expected, got {1}" on a wrong kind),
//   Test(L, i)  the overload type test (nil passes every parameter that is not a value type),
//   Push(L, v)  the result push,
//   Name()      the expected kind's printable name.
// Per-type hooks that later layers fill: TypeTraits<T>::Check (overload test), StackTraits<T>::Push
// and DelegateTraits<T>::Create (a delegate of T from a script function).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lunex/Exceptions.h"
#include "lunex/Lua.h"
#include "lunex/LuaRef.h"
#include "lunex/ObjectModel.h"

namespace lunex {

template <class T, class Enable = void>
struct Stack;

// Declares the script-visible identity of an enumeration:
//   LUNEX_ENUM(Framework::LogSeverity, "Framework.LogSeverity")
// at namespace scope, in a header that every user of the enumeration's wrapper sees.
template <class E>
struct EnumInfo;

#define LUNEX_ENUM(EnumType, FullNameText)                                                  \
    template <>                                                                             \
    struct lunex::EnumInfo<EnumType> {                                                      \
        static const ::engine::TypeInfo& Type() {                                           \
            static const ::engine::TypeInfo info_(FullNameText, &::engine::Typed::StaticType(), \
                                                  nullptr);                                 \
            return info_;                                                                   \
        }                                                                                   \
    }

template <class T>
concept ScriptEnum = std::is_enum_v<T> && requires { EnumInfo<T>::Type(); };

// Filled by the delegate layer: makes a T from a script function (and a target table when
// withSelf). Null until then.
template <class T>
struct DelegateTraits {
    static inline T (*Create)(const LuaFunctionPtr& func, const LuaTablePtr& self,
                              bool withSelf) = nullptr;
};

template <class T>
struct TypeTraits {
    static bool DefaultCheck(lua_State* L, int idx) { return Stack<T>::Test(L, idx); }
    static inline bool (*Check)(lua_State*, int) = &DefaultCheck;
};

template <class T>
struct StackTraits {
    static void DefaultPush(lua_State* L, const T& value) { Stack<T>::Push(L, value); }
    static inline void (*Push)(lua_State*, const T&) = &DefaultPush;
};

namespace detail {

[[noreturn]] void ThrowArgError(lua_State* L, int idx, const std::string& expected);
LuaState* StateOf(lua_State* L);

// Truncates toward zero and saturates at the type's range; NaN gives 0.
template <class T>
T TruncateNumber(double d) {
    if (std::isnan(d)) return T(0);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (d <= lo) return std::numeric_limits<T>::lowest();
    if (d >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

inline double CheckNumber(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) ThrowArgError(L, idx, "number");
    return lua_tonumber(L, idx);
}

// The object at idx if it is a T (or derives from it); null for nil and for destroyed engine
// objects (destroyed is then set); an ArgError for anything else.
engine::Typed* CheckObject(lua_State* L, int idx, const engine::TypeInfo& type, bool* destroyed);
bool TestObject(lua_State* L, int idx, const engine::TypeInfo& type);
const ObjectHandle* CheckHandle(lua_State* L, int idx, const engine::TypeInfo& type);

void PushInt64(lua_State* L, std::int64_t v);
void PushUInt64(lua_State* L, std::uint64_t v);
// A number or a 64-bit object at idx; false for anything else.
bool ToInt64(lua_State* L, int idx, std::int64_t* out);
bool ToUInt64(lua_State* L, int idx, std::uint64_t* out);

// Array objects: element operations per element type.
struct ArrayInfo {
    std::string (*name)();
    std::size_t (*length)(void* vec);
    void (*get)(lua_State* L, void* vec, std::size_t i);
    void (*set)(lua_State* L, void* vec, std::size_t i, int valueIdx);
};
void PushArray(lua_State* L, const ArrayInfo& info, std::shared_ptr<void> vec);
ArrayUd* ToArrayUd(lua_State* L, int idx, const ArrayInfo* info);

template <class T>
const ArrayInfo& ArrayInfoFor();

}  // namespace detail

// --- Scalars -------------------------------------------------------------------------------

template <>
struct Stack<bool> {
    static std::string Name() { return "boolean"; }
    static bool Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TBOOLEAN) detail::ThrowArgError(L, idx, Name());
        return lua_toboolean(L, idx) != 0;
    }
    static bool Test(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

// Integers up to 32 bits (and characters): a number, truncated toward zero.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                 (sizeof(T) <= 4)>> {
    static std::string Name() { return "number"; }
    static T Get(lua_State* L, int idx) {
        return detail::TruncateNumber<T>(detail::CheckNumber(L, idx));
    }
    static bool Test(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string Name() { return "number"; }
    static T Get(lua_State* L, int idx) {
        double d = detail::CheckNumber(L, idx);
        if constexpr (sizeof(T) < sizeof(double)) {
            // Out-of-range values become infinities rather than undefined conversions.
            if (d > std::numeric_limits<T>::max()) return std::numeric_limits<T>::infinity();
            if (d < std::numeric_limits<T>::lowest()) return -std::numeric_limits<T>::infinity();
        }
        return static_cast<T>(d);
    }
    static bool Test(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

// 64-bit integers: a number (truncated toward zero) or the runtime's 64-bit object; pushed as
// a 64-bit object so that no value loses precision.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && (sizeof(T) == 8)>> {
    static constexpr bool kSigned = std::is_signed_v<T>;
    static std::string Name() { return kSigned ? "int64" : "uint64"; }
    static T Get(lua_State* L, int idx) {
        if constexpr (kSigned) {
            std::int64_t v;
            if (!detail::ToInt64(L, idx, &v)) detail::ThrowArgError(L, idx, Name());
            return static_cast<T>(v);
        } else {
            std::uint64_t v;
            if (!detail::ToUInt64(L, idx, &v)) detail::ThrowArgError(L, idx, Name());
            return static_cast<T>(v);
        }
    }
    static bool Test(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNUMBER) return true;
        detail::UdHeader* h = detail::ToHeader(L, idx);
        return h != nullptr && (h->kind == detail::UdKind::Int64 || h->kind == detail::UdKind::UInt64);
    }
    static void Push(lua_State* L, T v) {
        if constexpr (kSigned) {
            detail::PushInt64(L, static_cast<std::int64_t>(v));
        } else {
            detail::PushUInt64(L, static_cast<std::uint64_t>(v));
        }
    }
};

// --- Strings (nil gives the empty / absent string) ------------------------------------------

template <>
struct Stack<std::string_view> {
    static std::string Name() { return "string"; }
    static std::string_view Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return {s, n};
        }
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        detail::ThrowArgError(L, idx, Name());
    }
    static bool Test(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNIL;
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<std::string> {
    static std::string Name() { return "string"; }
    static std::string Get(lua_State* L, int idx) {
        return std::string(Stack<std::string_view>::Get(L, idx));
    }
    static bool Test(lua_State* L, int idx) { return Stack<std::string_view>::Test(L, idx); }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<std::optional<std::string>> {
    static std::string Name() { return "string"; }
    static std::optional<std::string> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<std::string>::Get(L, idx);
    }
    static bool Test(lua_State* L, int idx) { return Stack<std::string_view>::Test(L, idx); }
    static void Push(lua_State* L, const std::optional<std::string>& v) {
        if (v) {
            lua_pushlstring(L, v->data(), v->size());
        } else {
            lua_pushnil(L);
        }
    }
};

template <>
struct Stack<const char*> {
    static std::string Name() { return "string"; }
    static const char* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        if (lua_type(L, idx) != LUA_TSTRING) detail::ThrowArgError(L, idx, Name());
        return lua_tostring(L, idx);
    }
    static bool Test(lua_State* L, int idx) { return Stack<std::string_view>::Test(L, idx); }
    static void Push(lua_State* L, const char* v) {
        if (v != nullptr) {
            lua_pushstring(L, v);
        } else {
            lua_pushnil(L);
        }
    }
};

// --- Light pointers ------------------------------------------------------------------------

template <>
struct Stack<void*> {
    static std::string Name() { return "lightuserdata"; }
    static void* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        if (lua_type(L, idx) != LUA_TLIGHTUSERDATA) detail::ThrowArgError(L, idx, Name());
        return lua_touserdata(L, idx);
    }
    static bool Test(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TLIGHTUSERDATA || t == LUA_TNIL;
    }
    static void Push(lua_State* L, void* v) {
        if (v != nullptr) {
            lua_pushlightuserdata(L, v);
        } else {
            lua_pushnil(L);
        }
    }
};

// --- Client objects ------------------------------------------------------------------------

template <TypedClass T>
struct Stack<T*> {
    static std::string Name() { return T::StaticType().FullName(); }
    // Null for nil and for a destroyed engine object.
    static T* Get(lua_State* L, int idx) {
        return static_cast<T*>(detail::CheckObject(L, idx, T::StaticType(), nullptr));
    }
    static bool Test(lua_State* L, int idx) { return detail::TestObject(L, idx, T::StaticType()); }
    static void Push(lua_State* L, T* v) { PushObject(L, v); }
};

template <TypedClass T>
struct Stack<std::shared_ptr<T>> {
    static std::string Name() { return T::StaticType().FullName(); }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        const detail::ObjectHandle* h = detail::CheckHandle(L, idx, T::StaticType());
        if (h == nullptr || h->Get() == nullptr) return nullptr;
        if (!h->share) {
            throw LuaException(Name() + " is not held by the script and cannot be shared");
        }
        return std::shared_ptr<T>(h->share, static_cast<T*>(h->ptr));
    }
    static bool Test(lua_State* L, int idx) { return detail::TestObject(L, idx, T::StaticType()); }
    static void Push(lua_State* L, const std::shared_ptr<T>& v) { PushShared(L, v); }
};

template <EngineClass T>
struct Stack<engine::Ref<T>> {
    static std::string Name() { return T::StaticType().FullName(); }
    // A destroyed engine object arrives as a handle that reads as destroyed.
    static engine::Ref<T> Get(lua_State* L, int idx) {
        const detail::ObjectHandle* h = detail::CheckHandle(L, idx, T::StaticType());
        if (h == nullptr || h->Get() == nullptr) return engine::Ref<T>();
        return engine::Ref<T>(static_cast<T*>(h->ptr));
    }
    static bool Test(lua_State* L, int idx) { return detail::TestObject(L, idx, T::StaticType()); }
    static void Push(lua_State* L, const engine::Ref<T>& v) { PushObject(L, v.Get()); }
};

// --- Enumerations: only an enumeration object of the same type; nil is a null reference --------

template <ScriptEnum E>
struct Stack<E> {
    static std::string Name() { return EnumInfo<E>::Type().FullName(); }
    static E Get(lua_State* L, int idx) {
        detail::EnumUd* e = detail::ToEnumUd(L, idx);
        if (e != nullptr && e->type == &EnumInfo<E>::Type()) return static_cast<E>(e->value);
        if (lua_isnoneornil(L, idx)) throw NullReferenceError("enumeration " + Name() + " is nil");
        detail::ThrowArgError(L, idx, Name());
    }
    static bool Test(lua_State* L, int idx) {
        detail::EnumUd* e = detail::ToEnumUd(L, idx);
        return e != nullptr && e->type == &EnumInfo<E>::Type();
    }
    static void Push(lua_State* L, E v) {
        detail::PushEnum(L, EnumInfo<E>::Type(), static_cast<std::int64_t>(v));
    }
};

// --- Script references ---------------------------------------------------------------------

template <>
struct Stack<LuaFunctionPtr> {
    static std::string Name() { return "function"; }
    static LuaFunctionPtr Get(lua_State* L, int idx);
    static bool Test(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static void Push(lua_State* L, const LuaFunctionPtr& v) {
        if (v) {
            v->Push(L);
        } else {
            lua_pushnil(L);
        }
    }
};

template <>
struct Stack<LuaTablePtr> {
    static std::string Name() { return "table"; }
    static LuaTablePtr Get(lua_State* L, int idx);
    static bool Test(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TTABLE || t == LUA_TNIL;
    }
    static void Push(lua_State* L, const LuaTablePtr& v) {
        if (v) {
            v->Push(L);
        } else {
            lua_pushnil(L);
        }
    }
};

// --- Byte buffers and arrays ---------------------------------------------------------------

// Array objects hand the client's own vector to scripts: elements are read and assigned by index
// (0-based), `Length` is the count, and assignments are seen by the client.
template <class T>
using ArrayPtr = std::shared_ptr<std::vector<T>>;

// A byte buffer: a script string taken as its bytes, or a byte-array object; pushed as a string.
template <>
struct Stack<std::vector<std::uint8_t>> {
    static std::string Name() { return "byte[]"; }
    static std::vector<std::uint8_t> Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::vector<std::uint8_t>(s, s + n);
        }
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (detail::ArrayUd* a = detail::ToArrayUd(L, idx, &detail::ArrayInfoFor<std::uint8_t>())) {
            return *static_cast<std::vector<std::uint8_t>*>(a->vector.get());
        }
        detail::ThrowArgError(L, idx, Name());
    }
    static bool Test(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNIL ||
               detail::ToArrayUd(L, idx, &detail::ArrayInfoFor<std::uint8_t>()) != nullptr;
    }
    static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
};

namespace detail {
template <class T>
std::vector<T> TableToVector(lua_State* L, int idx) {
    int top = lua_gettop(L);
    if (idx < 0) idx = top + idx + 1;
    std::size_t n = lua_objlen(L, idx);
    std::vector<T> out;
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, static_cast<int>(i));
        try {
            out.push_back(Stack<T>::Get(L, -1));
        } catch (const ArgError& e) {
            lua_settop(L, top);
            throw ArgError(idx, std::string("element ") + std::to_string(i) + ": " + e.what());
        }
        lua_settop(L, top);
    }
    return out;
}
}  // namespace detail

template <class T>
struct Stack<ArrayPtr<T>> {
    static std::string Name() { return Stack<T>::Name() + "[]"; }
    // The array object itself, or a new vector from a table's elements 1..#t; null for nil.
    static ArrayPtr<T> Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
        if (detail::ArrayUd* a = detail::ToArrayUd(L, idx, &detail::ArrayInfoFor<T>())) {
            return std::static_pointer_cast<std::vector<T>>(a->vector);
        }
        if (t == LUA_TTABLE) return std::make_shared<std::vector<T>>(detail::TableToVector<T>(L, idx));
        detail::ThrowArgError(L, idx, Name());
    }
    static bool Test(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TNIL || t == LUA_TTABLE ||
               detail::ToArrayUd(L, idx, &detail::ArrayInfoFor<T>()) != nullptr;
    }
    static void Push(lua_State* L, const ArrayPtr<T>& v) {
        if (!v) {
            lua_pushnil(L);
            return;
        }
        detail::PushArray(L, detail::ArrayInfoFor<T>(), v);
    }
};

// A vector parameter copies the script's table or array object; a vector result is pushed as a
// new array object.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static std::string Name() { return Stack<ArrayPtr<T>>::Name(); }
    static std::vector<T> Get(lua_State* L, int idx) {
        ArrayPtr<T> p = Stack<ArrayPtr<T>>::Get(L, idx);
        return p ? *p : std::vector<T>();
    }
    static bool Test(lua_State* L, int idx) { return Stack<ArrayPtr<T>>::Test(L, idx); }
    static void Push(lua_State* L, const std::vector<T>& v) {
        detail::PushArray(L, detail::ArrayInfoFor<T>(), std::make_shared<std::vector<T>>(v));
    }
};

namespace detail {
template <class T>
std::size_t ArrayLength(void* vec) {
    return static_cast<std::vector<T>*>(vec)->size();
}
template <class T>
void ArrayGet(lua_State* L, void* vec, std::size_t i) {
    auto& v = *static_cast<std::vector<T>*>(vec);
    if constexpr (std::is_same_v<T, bool>) {
        lua_pushboolean(L, v[i] ? 1 : 0);
    } else {
        Stack<T>::Push(L, v[i]);
    }
}
template <class T>
void ArraySet(lua_State* L, void* vec, std::size_t i, int valueIdx) {
    auto& v = *static_cast<std::vector<T>*>(vec);
    v[i] = Stack<T>::Get(L, valueIdx);
}
template <class T>
std::string ArrayName() {
    return Stack<T>::Name() + "[]";
}
template <class T>
const ArrayInfo& ArrayInfoFor() {
    static const ArrayInfo info{&ArrayName<T>, &ArrayLength<T>, &ArrayGet<T>, &ArraySet<T>};
    return info;
}
}  // namespace detail

// --- Result reads (values returned by script functions to C++) ------------------------------
// Numbers also accept strings that convert to numbers; a string result accepts nil (empty), a
// number (its text); everything else reads as the argument conversion does. A failed read gives
// nullopt.

template <class T>
struct ResultRead {
    static std::optional<T> Read(lua_State* L, int idx) {
        if (!TypeTraits<T>::Check(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
};

template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !(std::is_integral_v<T> && sizeof(T) == 8))
struct ResultRead<T> {
    static std::optional<T> Read(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TNUMBER && !(t == LUA_TSTRING && lua_isnumber(L, idx))) return std::nullopt;
        double d = lua_tonumber(L, idx);
        if constexpr (std::is_integral_v<T>) {
            return detail::TruncateNumber<T>(d);
        } else {
            return static_cast<T>(d);
        }
    }
};

template <>
struct ResultRead<std::string> {
    static std::optional<std::string> Read(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL) return std::string();
        if (t == LUA_TSTRING || t == LUA_TNUMBER) {
            std::size_t n = 0;
            lua_pushvalue(L, idx);  // tolstring converts numbers in place; keep the original
            const char* s = lua_tolstring(L, -1, &n);
            std::string out(s, n);
            lua_pop(L, 1);
            return out;
        }
        return std::nullopt;
    }
};

template <>
struct ResultRead<std::optional<std::string>> {
    static std::optional<std::optional<std::string>> Read(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNIL) return std::optional<std::string>();
        auto s = ResultRead<std::string>::Read(L, idx);
        if (!s) return std::nullopt;
        return std::optional<std::string>(std::move(*s));
    }
};

// --- LuaFunction call templates ------------------------------------------------------------

template <class T>
void LuaFunction::PushArg(const T& value) {
    try {
        if constexpr (std::is_pointer_v<T> && TypedClass<std::remove_cv_t<std::remove_pointer_t<T>>>) {
            PushObject(CallState(), const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(value));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view> &&
                             !std::is_same_v<T, std::nullptr_t>) {
            Stack<std::string_view>::Push(CallState(), std::string_view(value));
        } else {
            StackTraits<T>::Push(CallState(), value);
        }
    } catch (...) {
        EndCall();
        throw;
    }
}

template <class T>
T LuaFunction::Read() {
    lua_State* L = CallState();
    if (frame_.read > lua_gettop(L)) FailRead(Stack<T>::Name().c_str());
    std::optional<T> v;
    try {
        v = ResultRead<T>::Read(L, frame_.read);
    } catch (...) {
        EndCall();
        throw;
    }
    if (!v) FailRead(Stack<T>::Name().c_str());
    ++frame_.read;
    return std::move(*v);
}

template <class R, class... A>
R LuaFunction::Invoke(const A&... args) {
    BeginCall();
    PushArgs(args...);
    Run();
    if constexpr (std::is_void_v<R>) {
        EndCall();
    } else {
        R r = Read<R>();
        EndCall();
        return r;
    }
}

}  // namespace lunex
