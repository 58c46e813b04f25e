// Script wrapper of MultiClickTrigger (module Kiv).
#pragma once

#include "lunex/LuaState.h"

struct Kiv_MultiClickTriggerWrap {
    static void Register(lunex::LuaState& L);
};
