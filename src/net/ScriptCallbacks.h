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

// The connect and disconnect callbacks of one connection, native and script forms; the native
// one runs first. Shared by every connection kind.
struct ConnectionCallbacks {
    ConnectCallback connectCallBack;
    DisConnectCallback disconnectCallback;
    ConnectCallback connectLuaCallBack;
    DisConnectCallback disconnectLuaCallback;

    void SetScriptConnect(const lunex::LuaFunctionPtr& luaHandler, const lunex::LuaTablePtr& luaHandlerTarget) {
        connectLuaCallBack = ScriptConnectCallback(luaHandler, luaHandlerTarget);
    }
    void SetScriptDisConnect(const lunex::LuaFunctionPtr& luaHandler, const lunex::LuaTablePtr& luaHandlerTarget) {
        disconnectLuaCallback = ScriptDisConnectCallback(luaHandler, luaHandlerTarget);
    }
    void Connected(int socketType, bool success) const {
        if (connectCallBack) connectCallBack(socketType, success);
        if (connectLuaCallBack) connectLuaCallBack(socketType, success);
    }
    void DisConnected(int socketType) const {
        if (disconnectCallback) disconnectCallback(socketType);
        if (disconnectLuaCallback) disconnectLuaCallback(socketType);
    }
};

}  // namespace Framework
