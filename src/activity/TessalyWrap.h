// Script registration of com.quorrel.tessaly.Tessaly, the activity module's facade, into the module
// that is open (com.quorrel.tessaly).
#pragma once

#include "lunex/LuaState.h"

struct com_quorrel_tessaly_TessalyWrap {
    static void Register(lunex::LuaState& L);
};
