// Script wrapper of the voice library's status codes (module QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"
#include "voice/ZavError.h"

struct QuorrelMobileGaming_ZavErrorWrap {
    static void Register(lunex::LuaState& L);
};
