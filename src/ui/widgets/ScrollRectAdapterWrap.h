// Script wrapper of ScrollRectAdapter (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_ScrollRectAdapterWrap {
    static void Register(lunex::LuaState& L);
};
