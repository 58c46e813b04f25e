// Script registration of Kiv.GlobalTouchTrigger into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_GlobalTouchTriggerWrap {
    static void Register(lunex::LuaState& L);
};
