// Script wrappers of the URL image cache (module Framework): WWWImageCache and its singleton base.
// Its pictures reach scripts as opaque objects that scripts hand back.
#pragma once

#include "lunex/LuaState.h"
#include "resources/WWWImageCache.h"

struct Framework_WWWImageCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Framework_WWWImageCacheWrap {
    static void Register(lunex::LuaState& L);
};
