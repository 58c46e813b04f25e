// Script wrappers of the version manager (module Framework.HotUpdate), its singleton base and the
// version manifest record.
#pragma once

#include "lunex/LuaState.h"
#include "update/VersionMgr.h"

struct Framework_HotUpdate_VersionMgrWrap {
    static void Register(lunex::LuaState& L);
};
// Registered as "Singleton_Framework_HotUpdate_VersionMgr" in module Framework.
struct Framework_Singleton_Framework_HotUpdate_VersionMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_HotUpdate_ResponseVersionManifestDataWrap {
    static void Register(lunex::LuaState& L);
};
