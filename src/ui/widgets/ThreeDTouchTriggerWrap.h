// Script registration of Kiv.ThreeDTouchTrigger into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_ThreeDTouchTriggerWrap {
    static void Register(lunex::LuaState& L);
};
