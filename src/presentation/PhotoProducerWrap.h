// Script wrappers of the camera rig, its cache and the cache's singleton base (module Framework).
#pragma once

#include "lunex/LuaState.h"
#include "presentation/PhotoProducer.h"

struct Framework_PhotoProducerWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_PhotoProducerCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_Framework_PhotoProducerCacheWrap {
    static void Register(lunex::LuaState& L);
};
