// Script wrapper of UISwitch (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UISwitchWrap {
    static void Register(lunex::LuaState& L);
};
