// Script registration of the low-memory listener: static library Kiv.MemoryWarning, into the
// module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_MemoryWarningWrap {
    static void Register(lunex::LuaState& L);
};
