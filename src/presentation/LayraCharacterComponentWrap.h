// Script registration of Kiv.LayraCharacterComponent into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_LayraCharacterComponentWrap {
    static void Register(lunex::LuaState& L);
};
