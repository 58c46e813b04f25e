// Script wrappers of the icon sprite caches and the culling sprite loader: DynImageCache and its
// singleton base (module Framework), CullingSpriteCache (global) with its singleton base (module
// Framework), and CullingSpriteLoad (global).
#pragma once

#include "lunex/LuaState.h"

struct Framework_DynImageCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_Framework_DynImageCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct CullingSpriteCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_CullingSpriteCacheWrap {
    static void Register(lunex::LuaState& L);
};
struct CullingSpriteLoadWrap {
    static void Register(lunex::LuaState& L);
};
