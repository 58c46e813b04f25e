// Script registration of the foldable menu: Kiv.FoldableMenu, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Kiv_FoldableMenuWrap {
    static void Register(lunex::LuaState& L);
};
