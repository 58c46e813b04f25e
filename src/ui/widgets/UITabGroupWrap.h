// Script wrapper of UITabGroup (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UITabGroupWrap {
    static void Register(lunex::LuaState& L);
};
