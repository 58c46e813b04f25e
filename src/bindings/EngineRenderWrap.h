// Script wrappers of the stand-in engine's rendering data (module Engine): renderers, materials,
// shaders, bounds.
#pragma once

#include "lunex/LuaState.h"

struct Engine_RendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_MeshRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SpriteRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_LineRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_MaterialWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_BoundsWrap {
    static void Register(lunex::LuaState& L);
};
