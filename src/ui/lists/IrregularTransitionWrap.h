// Script registration of Framework.IrregularTransition, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_IrregularTransitionWrap {
    static void Register(lunex::LuaState& L);
};
