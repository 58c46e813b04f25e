// Script wrapper of Kiv.BlurEffectRawImage.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_BlurEffectRawImageWrap {
    static void Register(lunex::LuaState& L);
};
