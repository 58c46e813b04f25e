// Script registration of the wheel list and its turn: Framework.CircleLoop and
// Framework.CircleLoopTransition, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_CircleLoopWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_CircleLoopTransitionWrap {
    static void Register(lunex::LuaState& L);
};
