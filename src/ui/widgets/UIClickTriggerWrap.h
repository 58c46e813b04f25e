// Script wrapper of UIClickTrigger (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UIClickTriggerWrap {
    static void Register(lunex::LuaState& L);
};
