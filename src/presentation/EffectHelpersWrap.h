// Script wrappers of the effect helpers (module Kiv).
#pragma once

#include "lunex/LuaState.h"

struct Kiv_EffectPlayerWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_EffectAcceleratorWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_EffectMirrorWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_EffectParentNodeWrap {
    static void Register(lunex::LuaState& L);
};
