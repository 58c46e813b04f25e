// Script wrapper of com.quorrel.tessaly.PanelManager for the game's scripts, into the module that
// is open.
#pragma once

#include "lunex/LuaState.h"

struct com_quorrel_tessaly_PanelManagerWrap {
    static void Register(lunex::LuaState& L);
};
