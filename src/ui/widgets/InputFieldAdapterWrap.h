// Script wrapper of InputFieldAdapter (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_InputFieldAdapterWrap {
    static void Register(lunex::LuaState& L);
};
