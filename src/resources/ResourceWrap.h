// Script wrapper of Resource (module Framework).
#pragma once

#include "lunex/LuaState.h"
#include "resources/Resource.h"

struct Framework_ResourceWrap {
    static void Register(lunex::LuaState& L);
};
