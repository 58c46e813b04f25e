// Script wrapper of the rig-borrowing image component (module Framework).
#pragma once

#include "lunex/LuaState.h"
#include "presentation/PhotoBase.h"

struct Framework_PhotoBaseWrap {
    static void Register(lunex::LuaState& L);
};
