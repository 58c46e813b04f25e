// Script wrappers of the video player (global module) and of its single-instance base (module
// Framework).
#pragma once

#include "audio/VideoMgr.h"
#include "lunex/LuaState.h"

struct VideoMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_VideoMgrWrap {
    static void Register(lunex::LuaState& L);
};
