// Script wrappers of the stand-in engine's navigation mesh (module Engine.AI): the mesh's static
// queries, its path object and the path status.
#pragma once

#include "engine/NavMesh.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(engine::NavMeshPathStatus, "Engine.AI.NavMeshPathStatus");

struct Engine_AI_NavMeshWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AI_NavMeshPathWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AI_NavMeshPathStatusWrap {
    static void Register(lunex::LuaState& L);
};
