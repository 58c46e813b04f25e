// Script wrappers of the voice audio and effect controls (module QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"

struct QuorrelMobileGaming_IQMGAudioCtrlWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_ZavAudioCtrlWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_IQMGAudioEffectCtrlWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_ZavAudioEffectCtrlWrap {
    static void Register(lunex::LuaState& L);
};
