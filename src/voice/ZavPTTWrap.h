// Script wrappers of the voice-message object and its interface (module QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"

struct QuorrelMobileGaming_IQMGPTTWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_ZavPTTWrap {
    static void Register(lunex::LuaState& L);
};
