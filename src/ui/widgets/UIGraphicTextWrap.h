// Script wrapper of the rich-text element (global module).
#pragma once

#include "lunex/LuaState.h"

struct UIGraphicTextWrap {
    static void Register(lunex::LuaState& L);
};
