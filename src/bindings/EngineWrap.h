// Script wrappers of the stand-in engine's core classes (module Engine): Object, Component,
// Transform, SceneObject, the Rect and Matrix4x4 records and the Time class. Engine objects are
// made by the engine: SceneObject.New wraps its factory, components come from AddComponent.
#pragma once

#include "engine/Transform.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(engine::Space, "Engine.Space");

struct Engine_ObjectWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_ComponentWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TransformWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SpaceWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SceneObjectWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RectWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Matrix4x4Wrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TimeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_CameraWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RoutineWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AsyncOperationWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_LayerMaskWrap {
    static void Register(lunex::LuaState& L);
};
