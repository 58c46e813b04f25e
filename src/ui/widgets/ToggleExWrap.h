// Script wrapper of ToggleEx (global module).
#pragma once

#include "lunex/LuaState.h"

struct ToggleExWrap {
    static void Register(lunex::LuaState& L);
};
