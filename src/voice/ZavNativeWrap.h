// Script wrapper of the voice library's raw entries (module QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"
#include "voice/ZavNative.h"

struct QuorrelMobileGaming_ZavNativeWrap {
    static void Register(lunex::LuaState& L);
    // Empties the script callbacks' slots (tests, before their state closes).
    static void ForgetScriptCallbacks();
};
