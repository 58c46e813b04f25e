// Script registration of the scene fog setter: static library Framework.FogSetter, into the module
// that is open.
#pragma once

#include "lunex/LuaState.h"
#include "presentation/SceneTools.h"

struct Framework_FogSetterWrap {
    static void Register(lunex::LuaState& L);
};
