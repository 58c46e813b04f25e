// Script wrappers of the path roots and file helpers (module Framework): FileUtils and its
// singleton base.
#pragma once

#include "lunex/LuaState.h"
#include "resources/FileUtils.h"

struct Framework_FileUtilsWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_Framework_FileUtilsWrap {
    static void Register(lunex::LuaState& L);
};
