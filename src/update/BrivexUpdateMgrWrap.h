// Script wrappers of the publisher update path's component and relay (global module), and of the
// component's singleton base (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct BrivexUpdateMgrWrap {
    static void Register(lunex::LuaState& L);
};
// Registered as "SingletonScenelet_BrivexUpdateMgr" in module Framework.
struct Framework_SingletonScenelet_BrivexUpdateMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct BrivexUpdateHelperWrap {
    static void Register(lunex::LuaState& L);
};
