// Script wrappers of the voice context (module QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"

struct QuorrelMobileGaming_IQMGContextWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_ZavContextWrap {
    static void Register(lunex::LuaState& L);
};
