// Script wrapper (module Kiv) of the click sounds: the lookup shared by every element.
#pragma once

#include "audio/KanvoClickAudio.h"
#include "lunex/LuaState.h"

struct Kiv_KanvoClickAudioWrap {
    static void Register(lunex::LuaState& L);
};
