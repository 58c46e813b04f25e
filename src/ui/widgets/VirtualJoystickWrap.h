// Script registration of VirtualJoystick into the module that is open (the global module).
#pragma once

#include "lunex/LuaState.h"

struct VirtualJoystickWrap {
    static void Register(lunex::LuaState& L);
};
