// Script wrappers of the resource registry (module Framework): ResourceCache and its singleton
// base.
#pragma once

#include "lunex/LuaState.h"
#include "resources/ResourceCache.h"

struct Framework_ResourceCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_Framework_ResourceCacheWrap {
    static void Register(lunex::LuaState& L);
};
