// Script wrappers of AutoDestroyDuration (module Framework) and EnableRestartAnimation_ForArtist
// (global).
#pragma once

#include "lunex/LuaState.h"

struct Framework_AutoDestroyDurationWrap {
    static void Register(lunex::LuaState& L);
};
struct EnableRestartAnimation_ForArtistWrap {
    static void Register(lunex::LuaState& L);
};
