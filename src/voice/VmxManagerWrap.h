// Script wrappers of the voice-chat manager (global module) and of its single-instance base
// (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct VmxManagerWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_VmxManagerWrap {
    static void Register(lunex::LuaState& L);
};
