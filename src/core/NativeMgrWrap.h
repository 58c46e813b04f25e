// Script wrappers of the Java bridge (module Framework): NativeMgr and its singleton base.
#pragma once

#include "core/NativeMgr.h"
#include "lunex/LuaState.h"

struct Framework_NativeMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Framework_NativeMgrWrap {
    static void Register(lunex::LuaState& L);
};
