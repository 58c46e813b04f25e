// Script wrappers (module Kiv) of the audio event handlers and the mixer-group container.
#pragma once

#include "audio/AudioEventHandler.h"
#include "lunex/LuaState.h"

struct Kiv_AudioEventHandlerWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_SonraAudioEventHandlerWrap {
    static void Register(lunex::LuaState& L);
};
struct Kiv_AudioMixerContainerWrap {
    static void Register(lunex::LuaState& L);
};
