// Callback arguments of states whose callbacks must never throw into the host (a downloaded
// module's state): a script function becomes a callback whose errors go to the state's error
// hook, and the argument also says whether the member is to set, add or remove it.
//
// The value at the index:
//   f                a function: set f
//   {"+=", f}        add f;  {anything else, f}: remove f
//   nil              no callback (set none)
//   a delegate       that callback (a delegate object of exactly this type)
// Anything else raises "expect valid Delegate". The same script function always yields the same
// callback while any copy of it lives, so a listener added with f can be removed with f.
#pragma once

#include <cstring>
#include <memory>
#include <type_traits>

#include "lunex/DebugLog.h"
#include "lunex/Delegate.h"
#include "lunex/DelegateBridge.h"
#include "lunex/LuaState.h"

namespace lunex {

enum class DelegateOp { Set = 0, Add = 1, Remove = 2 };

template <DelegateType D, class Sig = typename D::Signature>
class ReportingBridge;

// A script bridge whose calls never throw: a script error, a bad result or a released function is
// handed to the owning state's error hook (the debug log once the state is closed) and the call
// yields the result type's zero value.
template <DelegateType D, class R, class... A>
class ReportingBridge<D, R(A...)> final : public ScriptBridge<D> {
public:
    using ScriptBridge<D>::ScriptBridge;

    R CallReporting(A... a) {
        try {
            return this->Call(a...);
        } catch (const std::exception& e) {
            LuaState* state = this->func_ ? this->func_->GetLuaState() : nullptr;
            if (state != nullptr && !state->IsDisposed()) {
                state->ReportError(e.what());
            } else {
                DebugLog::LogError(std::string("callback ") + D::StaticType().FullName() + ": " + e.what());
            }
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }
    static R Invoke(void* bridge, A... a) { return static_cast<ReportingBridge*>(bridge)->CallReporting(a...); }
};

namespace detail {
[[noreturn]] inline void ThrowInvalidDelegate() { throw LuaException("expect valid Delegate"); }

// The one reporting callback of D for the function at idx.
template <DelegateType D>
D ReportingDelegate(lua_State* L, int idx) {
    LuaState* state = LuaState::Get(L);
    if (state == nullptr) ThrowInvalidDelegate();
    LuaFunctionPtr func = state->ToLuaFunction(L, idx);
    using B = ReportingBridge<D>;
    BridgeRegistry& registry = BridgeRegistry::Of(L);
    BridgeKey key{func.get(), nullptr, false, &D::StaticType()};
    if (std::shared_ptr<DelegateBridge> found = registry.Find(key)) {
        if (auto bridge = std::dynamic_pointer_cast<B>(found); bridge && !bridge->IsAbsent()) {
            func->Dispose();  // the bridge keeps its own hold
            return D::Over(bridge, bridge.get(), &B::Invoke);
        }
    }
    auto bridge = std::make_shared<B>(func, nullptr);
    bridge->SetBoundMethod(reinterpret_cast<DelegateMethod>(&B::Invoke));
    registry.Add(key, bridge);
    return D::Over(bridge, bridge.get(), &B::Invoke);
}
}  // namespace detail

// Reads the callback argument at idx into out and returns what the member is to do with it.
template <DelegateType D>
DelegateOp CheckDelegate(lua_State* L, int idx, D& out) {
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    const int top = lua_gettop(L);
    DelegateOp op = DelegateOp::Set;
    int at = idx;
    if (lua_type(L, idx) == LUA_TTABLE) {
        lua_rawgeti(L, idx, 1);
        op = lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), "+=") == 0 ? DelegateOp::Add
                                                                                           : DelegateOp::Remove;
        lua_rawgeti(L, idx, 2);
        at = lua_gettop(L);
        if (lua_type(L, at) != LUA_TFUNCTION && !lua_isnil(L, at)) {
            lua_settop(L, top);
            detail::ThrowInvalidDelegate();
        }
    }
    switch (lua_type(L, at)) {
        case LUA_TNIL:
        case LUA_TNONE:
            out = D();
            break;
        case LUA_TFUNCTION:
            try {
                out = detail::ReportingDelegate<D>(L, at);
            } catch (...) {
                lua_settop(L, top);
                throw;
            }
            break;
        case LUA_TUSERDATA: {
            auto list = detail::ToDelegateList(L, at, &D::StaticType());
            if (!list) detail::ThrowInvalidDelegate();
            out = D::Cast(DelegateBase::FromList(list));
            break;
        }
        default:
            lua_settop(L, top);
            detail::ThrowInvalidDelegate();
    }
    lua_settop(L, top);
    return op;
}

// A callback parameter of a bound member, read with CheckDelegate: the callback and what to do
// with it.
template <DelegateType D>
struct CheckedArg {
    D callback;
    DelegateOp op = DelegateOp::Set;
};

template <DelegateType D>
struct Stack<CheckedArg<D>> {
    static std::string Name() { return D::StaticType().FullName(); }
    static CheckedArg<D> Get(lua_State* L, int idx) {
        CheckedArg<D> arg;
        arg.op = CheckDelegate<D>(L, idx, arg.callback);
        return arg;
    }
    static bool Test(lua_State* L, int idx) {
        const int t = lua_type(L, idx);
        return t == LUA_TNIL || t == LUA_TNONE || t == LUA_TFUNCTION || t == LUA_TTABLE || t == LUA_TUSERDATA;
    }
};

}  // namespace lunex
