// Script wrappers of the camera follow rigs and their arguments (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_CameraFollowArgWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_CameraFollowBaseWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_CameraMmoFollowWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_CameraCurveFollowWrap {
    static void Register(lunex::LuaState& L);
};
