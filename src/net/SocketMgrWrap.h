// Script registration of Framework.SocketStatus, Framework.SocketMgr and its closed singleton base
// SingletonScenelet_Framework_SocketMgr, each into the module that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "net/ISocketClient.h"

LUNEX_ENUM(Framework::SocketStatus, "Framework.SocketStatus");

struct Framework_SocketStatusWrap {
    static void Register(lunex::LuaState& L);
};

struct Framework_SocketMgrWrap {
    static void Register(lunex::LuaState& L);
};

struct Framework_SingletonScenelet_Framework_SocketMgrWrap {
    static void Register(lunex::LuaState& L);
};
