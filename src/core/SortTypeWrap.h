// Script registration of the scrolling list's sort order: enumeration Framework.SortType, into
// the module that is open.
#pragma once

#include "core/SortType.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(Framework::SortType, "Framework.SortType");

struct Framework_SortTypeWrap {
    static void Register(lunex::LuaState& L);
};
