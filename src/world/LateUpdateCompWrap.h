// Script wrapper of LateUpdateComp.
#pragma once

#include "lunex/LuaState.h"

struct LateUpdateCompWrap {
    static void Register(lunex::LuaState& L);
};
