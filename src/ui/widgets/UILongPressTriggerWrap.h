// Script wrapper of UILongPressTrigger (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UILongPressTriggerWrap {
    static void Register(lunex::LuaState& L);
};
