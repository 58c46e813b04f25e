// Script wrappers of the two animation event listeners (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_AnimationEventListenerWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_AnimationEventListenerIncludingChildrenWrap {
    static void Register(lunex::LuaState& L);
};
