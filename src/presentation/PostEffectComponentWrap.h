// Script wrapper of PostEffectComponent.
#pragma once

#include "lunex/LuaState.h"

struct PostEffectComponentWrap {
    static void Register(lunex::LuaState& L);
};
