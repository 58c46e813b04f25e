// Script wrappers of the engine-audio manager (module Framework) and of its single-instance base.
#pragma once

#include "audio/AudioMgr.h"
#include "lunex/LuaState.h"

struct Framework_AudioMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Framework_AudioMgrWrap {
    static void Register(lunex::LuaState& L);
};
