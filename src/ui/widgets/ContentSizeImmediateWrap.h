// Script wrapper of ContentSizeImmediate (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_ContentSizeImmediateWrap {
    static void Register(lunex::LuaState& L);
};
