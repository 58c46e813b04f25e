// Script wrappers of the build configuration's vocabulary (module Framework): the branch names and
// the server environments. The settings themselves reach scripts through Kiv.CSGameUtils.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "startup/GameConst.h"

LUNEX_ENUM(Framework::EGameConfigUrlType, "Framework.EGameConfigUrlType");

struct Framework_GameConfigBranchTypeWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_EGameConfigUrlTypeWrap {
    static void Register(lunex::LuaState& L);
};
