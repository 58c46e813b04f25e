// Script wrapper of SliderAdapter (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_SliderAdapterWrap {
    static void Register(lunex::LuaState& L);
};
