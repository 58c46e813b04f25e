// Script wrapper of the script-component container (module Framework) and of its entries.
#pragma once

#include "lunex/LuaState.h"

struct Framework_LuaComponentContainerWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_LuaComponentContainer_LuaComponentEntryWrap {
    static void Register(lunex::LuaState& L);
};
