// Script wrappers of the crash-report agent (module Framework) and of CSOmrinCrashTest (global).
#pragma once

#include "lunex/LuaState.h"

struct Framework_OmrinAgentWrap {
    static void Register(lunex::LuaState& L);
};
struct CSOmrinCrashTestWrap {
    static void Register(lunex::LuaState& L);
};
