// Script registration of Framework.OSDef into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_OSDefWrap {
    static void Register(lunex::LuaState& L);
};
