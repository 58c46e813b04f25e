// Script registration of Kiv.CSTweenUtils into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_CSTweenUtilsWrap {
    static void Register(lunex::LuaState& L);
};
