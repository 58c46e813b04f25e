// Script wrappers of the server-directory manager (global module) and of its singleton base
// (module Framework).
#pragma once

#include "cloud/QDirMgr.h"
#include "lunex/LuaState.h"

struct QDirMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_QDirMgrWrap {
    static void Register(lunex::LuaState& L);
};
