// Script wrapper of Core.ButtonWithChild (module Core): the button's members through its base.
#pragma once

#include "lunex/LuaState.h"

struct Core_ButtonWithChildWrap {
    static void Register(lunex::LuaState& L);
};
