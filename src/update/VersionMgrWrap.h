// Script wrappers of the version manager (module Framework.HotUpdate), its singleton base and the
// version manifest record.
#pragma once

#include "bindings/DelegateCatalogue.h"
#include "lunex/LuaState.h"
#include "update/VersionMgr.h"

namespace Framework::HotUpdate {
// Script callbacks of the version queries as the managers take them; none for a missing one.
VersionMgr::FailedCallback ToFailedCallback(Delegates::System_Action_string d);
VersionMgr::ManifestCallback ToManifestCallback(Delegates::System_Action_Framework_HotUpdate_ResponseVersionManifestData d);
}  // namespace Framework::HotUpdate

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
