// Script wrappers of the image loaders: ImageBigBG, ImageDynIcon and ImageWWW (module Framework)
// and DynamicGraphic (module Kiv).
#pragma once

#include "lunex/LuaState.h"

struct Framework_ImageBigBGWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_ImageDynIconWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_ImageWWWWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_DynamicGraphicWrap {
    static void Register(lunex::LuaState& L);
};
