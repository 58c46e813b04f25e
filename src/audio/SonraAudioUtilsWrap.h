// Script wrapper of the sound manager's path helpers (module Kiv). A helper with an out argument
// answers the bool and then the string: `local ok, lang = Kiv.SonraAudioUtils.IsLanguageAsset(name, nil)`.
#pragma once

#include "audio/SonraAudioUtils.h"
#include "lunex/LuaState.h"

struct Kiv_SonraAudioUtilsWrap {
    static void Register(lunex::LuaState& L);
};
