// Script wrappers of the in-game downloads (module Framework.InGameUpdate): the manager, its
// singleton base and the two enumerations.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "update/InGameUpdateMgr.h"

LUNEX_ENUM(Framework::InGameUpdate::AssetsDownloadState, "Framework.InGameUpdate.AssetsDownloadState");
LUNEX_ENUM(Framework::InGameUpdate::InGameUpdateEventType, "Framework.InGameUpdate.InGameUpdateEventType");

struct Framework_InGameUpdate_InGameUpdateMgrWrap {
    static void Register(lunex::LuaState& L);
};
// Registered as "Singleton_Framework_InGameUpdate_InGameUpdateMgr" in module Framework.
struct Framework_Singleton_Framework_InGameUpdate_InGameUpdateMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_InGameUpdate_AssetsDownloadStateWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_InGameUpdate_InGameUpdateEventTypeWrap {
    static void Register(lunex::LuaState& L);
};
