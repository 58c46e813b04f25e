// Script registration of the geometry helpers: static library Framework.GeometryUtil, into the
// module that is open.
#pragma once

#include "core/GeometryUtil.h"
#include "lunex/LuaState.h"

struct Framework_GeometryUtilWrap {
    static void Register(lunex::LuaState& L);
};
