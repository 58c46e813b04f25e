// Script wrappers of the grid path finder, its results and points (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_AStarPathResultWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_AStarPathPointWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_AStarPathFinderWrap {
    static void Register(lunex::LuaState& L);
};
