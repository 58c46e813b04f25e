// Script wrappers of the progress bars (module Framework); the timer bar's class derives from the
// mask bar's.
#pragma once

#include "lunex/LuaState.h"

struct Framework_UIMaskProgressBarWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_UITimerProgressBarWrap {
    static void Register(lunex::LuaState& L);
};
