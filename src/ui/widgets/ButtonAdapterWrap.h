// Script wrapper of ButtonAdapter (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_ButtonAdapterWrap {
    static void Register(lunex::LuaState& L);
};
