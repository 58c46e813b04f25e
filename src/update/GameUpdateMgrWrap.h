// Script wrappers of the hot-update driver (module Framework.HotUpdate) and its singleton base.
#pragma once

#include "lunex/LuaState.h"
#include "update/GameUpdateMgr.h"

struct Framework_HotUpdate_GameUpdateMgrWrap {
    static void Register(lunex::LuaState& L);
};
// Registered as "Singleton_Framework_HotUpdate_GameUpdateMgr" in module Framework.
struct Framework_Singleton_Framework_HotUpdate_GameUpdateMgrWrap {
    static void Register(lunex::LuaState& L);
};
