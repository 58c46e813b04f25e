// Script wrapper of the load-mode enumeration (module Framework).
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "resources/ResourceLoadMode.h"

LUNEX_ENUM(Framework::ResourceLoadMode, "Framework.ResourceLoadMode");

struct Framework_ResourceLoadModeWrap {
    static void Register(lunex::LuaState& L);
};
