// Script wrapper of TriggerParam.
#pragma once

#include "lunex/LuaState.h"

struct Framework_TriggerParamWrap {
    static void Register(lunex::LuaState& L);
};
