// Script registration of the colour texts: static library Framework.ColorUtil, into the module
// that is open.
#pragma once

#include "core/ColorUtil.h"
#include "lunex/LuaState.h"

struct Framework_ColorUtilWrap {
    static void Register(lunex::LuaState& L);
};
