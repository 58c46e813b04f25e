// Script registration of the selector wheel: ScrollFocus, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct ScrollFocusWrap {
    static void Register(lunex::LuaState& L);
};
