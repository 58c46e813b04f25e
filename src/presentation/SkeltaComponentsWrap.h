// Script wrappers of the skeletal character components (module Kiv).
#pragma once

#include "lunex/LuaState.h"

struct Kiv_SkeltaActionEventHandlerWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_SkeltaOverrideRendererWrap {
    static void Register(lunex::LuaState& L);
};
