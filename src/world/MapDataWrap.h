// Script wrapper of MapData (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_MapDataWrap {
    static void Register(lunex::LuaState& L);
};
