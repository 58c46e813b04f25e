// Script wrappers of ImagePolygon (module Framework) and EmptyRaycast (global, no functions of
// its own: scripts name its type, for example to add it to an object).
#pragma once

#include "lunex/LuaState.h"

struct Framework_ImagePolygonWrap {
    static void Register(lunex::LuaState& L);
};
struct EmptyRaycastWrap {
    static void Register(lunex::LuaState& L);
};
