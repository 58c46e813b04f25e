// Script wrapper of UIDragTrigger (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_UIDragTriggerWrap {
    static void Register(lunex::LuaState& L);
};
