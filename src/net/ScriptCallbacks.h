// The script forms of the connection callbacks: a script function, with an optional table that it
// receives first, made by the delegate factory into the bridged (socket type, success) and
// (socket type) delegates and held as native callbacks. Main thread only.
#pragma once

#include "lunex/LuaRef.h"
#include "net/ISocketClient.h"

namespace Framework {

// No function (or a released one): no callback. Before the delegate factory is ready:
// lunex::LuaException.
ConnectCallback ScriptConnectCallback(const lunex::LuaFunctionPtr& luaHandler, const lunex::LuaTablePtr& luaHandlerTarget);
DisConnectCallback ScriptDisConnectCallback(const lunex::LuaFunctionPtr& luaHandler,
                                            const lunex::LuaTablePtr& luaHandlerTarget);

}  // namespace Framework
