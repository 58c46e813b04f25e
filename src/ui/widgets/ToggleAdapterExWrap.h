// Script wrapper of ToggleAdapterEx (global module).
#pragma once

#include "lunex/LuaState.h"

struct ToggleAdapterExWrap {
    static void Register(lunex::LuaState& L);
};
