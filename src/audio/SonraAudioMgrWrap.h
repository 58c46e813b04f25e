// Script wrappers of the sound manager (module Kiv) and of its single-instance base (module
// Framework).
#pragma once

#include "audio/SonraAudioMgr.h"
#include "lunex/LuaState.h"

struct Kiv_SonraAudioMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Kiv_SonraAudioMgrWrap {
    static void Register(lunex::LuaState& L);
};
