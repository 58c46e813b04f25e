// Script wrappers of the publisher update path's local state (global module): BrivexUtils, its
// singleton base and BrivexDateImp.
#pragma once

#include "lunex/LuaState.h"

struct BrivexUtilsWrap {
    static void Register(lunex::LuaState& L);
};
// Registered as "Singleton_BrivexUtils" in module Framework.
struct Framework_Singleton_BrivexUtilsWrap {
    static void Register(lunex::LuaState& L);
};
struct BrivexDateImpWrap {
    static void Register(lunex::LuaState& L);
};
