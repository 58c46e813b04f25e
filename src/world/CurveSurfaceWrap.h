// Script wrappers of the curved world: CurveSurface and its singleton base, and the sky, sprite
// and billboard components (global module; the singleton base in Framework).
#pragma once

#include "lunex/LuaState.h"

struct CurveSurfaceWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_CurveSurfaceWrap {
    static void Register(lunex::LuaState& L);
};
struct SkyRotationWrap {
    static void Register(lunex::LuaState& L);
};
struct KeepRotationWithFocusWrap {
    static void Register(lunex::LuaState& L);
};
struct LookAtCameraForFocusWrap {
    static void Register(lunex::LuaState& L);
};
