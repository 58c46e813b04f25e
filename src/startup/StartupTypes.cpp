/*
 * Registers the start-up types with the engine's type system, one call per type. The list is kept
 * by hand: a new type needs its header among the includes and its own RegisterType line, or this
 * function leaves it out.
 */
#include "startup/StartupTypes.h"

#include "startup/CSGameUtils.h"
#include "startup/GameConst.h"
#include "startup/GameConstParser.h"
#include "startup/GameDevice.h"
#include "startup/LanguageMgr.h"
#include "startup/LocalStorage.h"
#include "startup/LuaClient.h"
#include "startup/LuaComponentContainer.h"
#include "startup/NimbraConfig.h"
#include "startup/OSDef.h"

namespace Framework {

void RegisterStartupTypes() {
    engine::RegisterType<GameConstParser>();
    engine::RegisterType<GameDevice>();
    engine::RegisterType<NimbraConfig>();
    engine::RegisterType<NimbraConfigMgr>();
    engine::RegisterType<Kiv::CSGameUtils>();
    engine::RegisterType<OSDef>();
    engine::RegisterType<LuaComponentEntry>();
    engine::RegisterType<LuaComponentContainer>();
    engine::RegisterType<LuaClient>();
    engine::RegisterType<LocalStorage>();
    engine::RegisterType<LanguageMgr>();
    engine::RegisterType<GameConst>();
    engine::RegisterType<GameConfigBranchType>();
}

}  // namespace Framework
