// Script wrappers of the sprite list and the frame animation (module Framework) and of the text
// image (module Kiv).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UISpriteAssetWrap {
    static void Register(lunex::LuaState& L);
};

struct Framework_UISpriteAnimationWrap {
    static void Register(lunex::LuaState& L);
};

struct Kiv_TextImageWrap {
    static void Register(lunex::LuaState& L);
};
