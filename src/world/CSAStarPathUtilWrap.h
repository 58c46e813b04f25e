// Script wrapper of CSAStarPathUtil.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_CSAStarPathUtilWrap {
    static void Register(lunex::LuaState& L);
};
