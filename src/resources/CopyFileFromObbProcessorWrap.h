// Script wrappers of the package-file copy (module Framework): CopyFileFromObbProcessor and its
// singleton base.
#pragma once

#include "lunex/LuaState.h"
#include "resources/CopyFileFromObbProcessor.h"

struct Framework_CopyFileFromObbProcessorWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Framework_CopyFileFromObbProcessorWrap {
    static void Register(lunex::LuaState& L);
};
