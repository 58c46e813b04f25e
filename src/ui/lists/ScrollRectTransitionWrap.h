// Script registration of Framework.ScrollRectTransition, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_ScrollRectTransitionWrap {
    static void Register(lunex::LuaState& L);
};
