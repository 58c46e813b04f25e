/*
 * Turns script functions into native callbacks: the factory makes a delegate, with the target
 * table if there is one, and the returned lambda owns it.
 */
#include "net/ScriptCallbacks.h"

#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "startup/DelegateFactoryUtil.h"

namespace Framework {

namespace {

bool Absent(const lunex::LuaFunctionPtr& fn) { return !fn || !fn->IsAlive(); }

template <class D>
D Make(const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& target) {
    if (target) return DelegateFactoryUtil::CreateDelegate<D>(fn, target);
    return DelegateFactoryUtil::CreateDelegate<D>(fn);
}

}  // namespace

ConnectCallback ScriptConnectCallback(const lunex::LuaFunctionPtr& luaHandler, const lunex::LuaTablePtr& luaHandlerTarget) {
    // The empty callback tests false, so ConnectionCallbacks skips it. The check runs only here,
    // when the callback is made, not at each call.
    if (Absent(luaHandler)) return {};
    auto d = Make<Delegates::System_Action_int_bool>(luaHandler, luaHandlerTarget);
    return [d = std::move(d)](int socketType, bool success) { d(socketType, success); };
}

DisConnectCallback ScriptDisConnectCallback(const lunex::LuaFunctionPtr& luaHandler,
                                            const lunex::LuaTablePtr& luaHandlerTarget) {
    if (Absent(luaHandler)) return {};
    // The lambda keeps the delegate for as long as the callback is stored.
    auto d = Make<Delegates::System_Action_int>(luaHandler, luaHandlerTarget);
    return [d = std::move(d)](int socketType) { d(socketType); };
}

}  // namespace Framework
