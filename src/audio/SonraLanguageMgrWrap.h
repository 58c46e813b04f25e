// Script wrappers of the sound event redirects (module Kiv) and of their single-instance base
// (module Framework).
#pragma once

#include "audio/SonraLanguageMgr.h"
#include "lunex/LuaState.h"

struct Kiv_SonraLanguageMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_Kiv_SonraLanguageMgrWrap {
    static void Register(lunex::LuaState& L);
};
