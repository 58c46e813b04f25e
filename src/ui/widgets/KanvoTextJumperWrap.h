// Script registration of Kiv.KanvoTextJumper into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_KanvoTextJumperWrap {
    static void Register(lunex::LuaState& L);
};
