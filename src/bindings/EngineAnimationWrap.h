// Script wrappers of the engine's animation events, clips, legacy animations and particle
// systems, into module Engine; the particle system's main module is a record in the
// ParticleSystem class table.
#pragma once

#include "engine/Animation.h"
#include "engine/AnimationEvent.h"
#include "engine/ParticleSystem.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"

LUNEX_RECORD(engine::ParticleSystem::MainModule, "Engine.ParticleSystem.MainModule");

struct Engine_AnimationEventWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AnimationClipWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AnimationWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_ParticleSystemWrap {
    static void Register(lunex::LuaState& L);
};
// In the open ParticleSystem class table.
struct Engine_ParticleSystem_MainModuleWrap {
    static void Register(lunex::LuaState& L);
};
