// Script wrappers of the texture helpers and the shader cache (static libraries of module
// Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_TextureUtilWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_ShaderCacheWrap {
    static void Register(lunex::LuaState& L);
};
