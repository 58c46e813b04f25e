// Script wrappers of the stand-in engine's services (module Engine and Engine.SceneManagement):
// the application, the screen, player preferences, the debug log, built-in resources, scenes and
// the scene manager, and their enumerations.
#pragma once

#include "engine/Application.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"

LUNEX_ENUM(engine::RuntimePlatform, "Engine.RuntimePlatform");
LUNEX_ENUM(engine::LoadSceneMode, "Engine.SceneManagement.LoadSceneMode");
LUNEX_RECORD(engine::Scene, "Engine.SceneManagement.Scene");

struct Engine_RuntimePlatformWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_LogTypeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_ApplicationWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_ScreenWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_PlayerPrefsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_DebugWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_ResourcesWrap {
    static void Register(lunex::LuaState& L);
};
// Module Engine.SceneManagement.
struct Engine_SceneManagement_LoadSceneModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SceneManagement_SceneWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SceneManagement_SceneManagerWrap {
    static void Register(lunex::LuaState& L);
};
