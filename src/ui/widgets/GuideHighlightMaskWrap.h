// Script registration of Kiv.GuideHighlightMask into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_GuideHighlightMaskWrap {
    static void Register(lunex::LuaState& L);
};
