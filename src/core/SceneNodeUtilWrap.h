// Script wrappers of the scene-graph helpers (module Framework, each a static library).
#pragma once

#include "lunex/LuaState.h"

struct Framework_SceneNodeUtilWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_TransformUtilWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_LayerUtilWrap {
    static void Register(lunex::LuaState& L);
};
