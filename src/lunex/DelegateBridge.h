// The bridge class of a delegate type: Call and CallWithSelf have the delegate's signature and
// turn each invocation into exactly one protected call of the held script function.
//
// Arguments, by kind: integers, characters (their code), floats (widened), doubles and booleans as
// numbers and booleans; 64-bit integers as the runtime's 64-bit values; std::string_view as a
// string, nil for a null view (default-constructed, no data); typed objects by the object push
// (nil for null and for destroyed engine objects; shared ownership when the object is shared);
// enumerations as enumeration objects; lunex::Value by its own kind; arrays as the caller's array
// object; vectors, colours and records as script copies; void* as a light pointer.
//
// The first result is read back as R; further results are ignored. Numbers are truncated toward
// zero and clamped for integers (NaN gives 0), characters keep the low 16 bits of the truncated
// value, floats round to the nearest single. A record or enumeration result that is nil fails with
// NullReferenceError; every other wrong or missing result fails with ScriptException naming the
// expected and the found kind. A script error fails with ScriptException. Nothing is logged or
// swallowed, and after any failure the stack is back where it was, so the next call works.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "lunex/Delegate.h"
#include "lunex/Value.h"
#include "lunex/ValueTypes.h"

namespace lunex {

namespace detail {

template <class T>
struct IsSharedTyped : std::false_type {};
template <TypedClass T>
struct IsSharedTyped<std::shared_ptr<T>> : std::true_type {};

template <TypedClass T>
void PushTypedPointer(lua_State* L, T* object) {
    if constexpr (!EngineClass<T> && requires { object->weak_from_this(); }) {
        // Objects that live in shared ownership are handed to scripts as a share.
        if (object != nullptr) {
            if (auto owner = object->weak_from_this().lock()) {
                PushShared(L, std::shared_ptr<T>(owner, object));
                return;
            }
        }
    }
    PushObject(L, object);
}

template <class T>
void PushBridgeArg(lua_State* L, const T& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, std::string_view>) {
        if (v.data() == nullptr) {
            lua_pushnil(L);
        } else {
            lua_pushlstring(L, v.data(), v.size());
        }
    } else if constexpr (std::is_same_v<D, char16_t>) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::uint32_t>(v)));
    } else if constexpr (std::is_pointer_v<D> && TypedClass<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        PushTypedPointer(L, const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(v));
    } else if constexpr (IsSharedTyped<D>::value) {
        PushShared(L, v);
    } else if constexpr (std::is_same_v<D, Value>) {
        v.Push(L);
    } else {
        StackTraits<D>::Push(L, v);
    }
}

[[noreturn]] void FailResult(LuaFunction& f, int idx, const std::string& expected);
[[noreturn]] void FailNilResult(LuaFunction& f, const std::string& expected);

// Index of the first result, or 0 when the function returned nothing.
inline int FirstResult(LuaFunction& f) {
    int n = f.ResultCount();
    return n == 0 ? 0 : lua_gettop(f.GetL()) - n + 1;
}

inline double ReadNumberResult(LuaFunction& f, const char* expected) {
    int idx = FirstResult(f);
    lua_State* L = f.GetL();
    if (idx == 0) FailResult(f, 0, expected);
    int t = lua_type(L, idx);
    if (t != LUA_TNUMBER && !(t == LUA_TSTRING && lua_isnumber(L, idx))) FailResult(f, idx, expected);
    return lua_tonumber(L, idx);
}

template <class R>
R ReadBridgeResult(LuaFunction& f) {
    if constexpr (std::is_same_v<R, char16_t>) {
        double d = ReadNumberResult(f, "number");
        return static_cast<char16_t>(static_cast<std::uint32_t>(TruncateNumber<std::int32_t>(d)) & 0xFFFFu);
    } else if constexpr (std::is_same_v<R, float>) {
        double d = ReadNumberResult(f, "number");
        if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
        if (d < std::numeric_limits<float>::lowest()) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
    } else if constexpr (ScriptRecord<R> || ScriptEnum<R>) {
        int idx = FirstResult(f);
        lua_State* L = f.GetL();
        if (idx == 0) FailResult(f, 0, Stack<R>::Name());
        if (lua_isnil(L, idx)) FailNilResult(f, Stack<R>::Name());
        if (!Stack<R>::Test(L, idx)) FailResult(f, idx, Stack<R>::Name());
        return Stack<R>::Get(L, idx);
    } else {
        return f.Read<R>();
    }
}

}  // namespace detail

template <DelegateType D, class Sig = typename D::Signature>
class ScriptBridge;

template <DelegateType D, class R, class... A>
class ScriptBridge<D, R(A...)> : public DelegateBridge {
public:
    using DelegateBridge::DelegateBridge;

    const engine::TypeInfo& DelegateType() const override { return D::StaticType(); }

    R Call(A... a) {
        LuaFunction& f = Function();
        if constexpr (sizeof...(A) == 0 && std::is_void_v<R>) {
            f.Call();
        } else {
            f.BeginCall();
            PushArgs(f, a...);
            f.Run();
            return Finish(f);
        }
    }

    R CallWithSelf(A... a) {
        LuaFunction& f = Function();
        f.BeginCall();
        try {
            if (self_) {
                self_->Push(f.GetL());
            } else {
                lua_pushnil(f.GetL());
            }
        } catch (...) {
            f.EndCall();
            throw;
        }
        PushArgs(f, a...);
        f.Run();
        return Finish(f);
    }

    // The two methods as delegate invokers (the bridge is the entry's target).
    static R InvokeCall(void* bridge, A... a) { return static_cast<ScriptBridge*>(bridge)->Call(a...); }
    static R InvokeCallWithSelf(void* bridge, A... a) {
        return static_cast<ScriptBridge*>(bridge)->CallWithSelf(a...);
    }

protected:
    LuaFunction& Function() {
        if (!func_) throw NullReferenceError("the delegate bridge of " + D::StaticType().FullName() + " is disposed");
        return *func_;
    }
    static void PushArgs(LuaFunction& f, const A&... a) {
        if constexpr (sizeof...(A) > 0) {
            lua_State* L = f.GetL();
            try {
                (detail::PushBridgeArg(L, a), ...);
            } catch (...) {
                f.EndCall();
                throw;
            }
        }
    }
    static R Finish(LuaFunction& f) {
        if constexpr (std::is_void_v<R>) {
            f.EndCall();
        } else {
            R r = detail::ReadBridgeResult<R>(f);
            f.EndCall();
            return r;
        }
    }
};

}  // namespace lunex
