// Script wrappers of the external-audio player (module Framework) and of its single-instance base.
#pragma once

#include "audio/OuterAudioMgr.h"
#include "lunex/LuaState.h"

struct Framework_OuterAudioMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Framework_OuterAudioMgrWrap {
    static void Register(lunex::LuaState& L);
};
