// Script registration of the forbidden-word filter: class Framework.DirtyWordFilter, into the
// module that is open. Texts cross as UTF-8.
#pragma once

#include "core/DirtyWordFilter.h"
#include "lunex/LuaState.h"

struct Framework_DirtyWordFilterWrap {
    static void Register(lunex::LuaState& L);
};
