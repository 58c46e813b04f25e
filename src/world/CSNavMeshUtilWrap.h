// Script wrapper of CSNavMeshUtil.
#pragma once

#include "lunex/LuaState.h"

struct CSNavMeshUtilWrap {
    static void Register(lunex::LuaState& L);
};
