// Script wrappers of the voice SDK's Java start and of the authentication buffers (module
// QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"

struct QuorrelMobileGaming_ZavSDKInitWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_ZavAuthBufferWrap {
    static void Register(lunex::LuaState& L);
};
