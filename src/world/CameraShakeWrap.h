// Script wrappers of CameraShake and ShakeMode (module Framework).
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "world/CameraShake.h"

LUNEX_ENUM(Framework::ShakeMode, "Framework.ShakeMode");

struct Framework_ShakeModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_CameraShakeWrap {
    static void Register(lunex::LuaState& L);
};
