// Script wrapper of UIGlobalTouchTrigger (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UIGlobalTouchTriggerWrap {
    static void Register(lunex::LuaState& L);
};
