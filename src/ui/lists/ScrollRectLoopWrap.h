// Script registration of the recycling list: Framework.ScrollRectLoop and the enumerations
// Framework.ScrollDir and Framework.ScrollRotateDir, into the module that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "ui/lists/ScrollDir.h"

LUNEX_ENUM(Framework::ScrollDir, "Framework.ScrollDir");
LUNEX_ENUM(Framework::ScrollRotateDir, "Framework.ScrollRotateDir");

struct Framework_ScrollRectLoopWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_ScrollDirWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_ScrollRotateDirWrap {
    static void Register(lunex::LuaState& L);
};
