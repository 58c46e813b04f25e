// Script wrapper of com.quorrel.tessaly.CSharpInterface for the module's own scripts, into the
// module that is open.
#pragma once

#include "lunex/LuaState.h"

struct com_quorrel_tessaly_CSharpInterfaceWrap {
    static void Register(lunex::LuaState& L);
};
