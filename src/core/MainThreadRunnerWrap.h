// Script registration of the main-thread runner: class Framework.MainThreadRunner and its
// self-creating singleton base, each into the module that is open (the base goes into the
// global module under "SingletonSpawningScenelet_Framework_MainThreadRunner").
#pragma once

#include "core/MainThreadRunner.h"
#include "engine/Routine.h"
#include "lunex/LuaState.h"
#include "lunex/ValueTypes.h"

// The delayed calls hand their routine back to scripts as an opaque boxed handle.
LUNEX_RECORD(engine::RoutineHandle, "Engine.Coroutine");

struct Framework_MainThreadRunnerWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonSpawningScenelet_Framework_MainThreadRunnerWrap {
    static void Register(lunex::LuaState& L);
};
