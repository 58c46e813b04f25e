// Script registration of the irregular list: Framework.IrregularLoop and its record
// Framework.IrregularInfo, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_IrregularLoopWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_IrregularInfoWrap {
    static void Register(lunex::LuaState& L);
};
