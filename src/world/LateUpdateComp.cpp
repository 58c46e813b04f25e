/*
 * Holds one script callback in a unique pointer, where null means that nothing is registered and
 * the frame passes without a call.
 */
#include "world/LateUpdateComp.h"

#include <utility>

void LateUpdateComp::RegisterLateUpdate(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    if (!handler) {
        luaHandlerEntry.reset();
        return;
    }
    luaHandlerEntry = std::make_unique<Framework::LuaHandlerEntry>(std::move(handler), std::move(handlerTarget));
}

void LateUpdateComp::LateUpdate() {
    if (luaHandlerEntry) luaHandlerEntry->Call();
}
