// Script registration of Kiv.ScrollMaterialUV_ForArtist_New (module Kiv): its speeds, spreads and
// switches as read-write properties.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_ScrollMaterialUV_ForArtist_NewWrap {
    static void Register(lunex::LuaState& L);
};
