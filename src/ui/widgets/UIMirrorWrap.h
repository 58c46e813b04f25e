// Script wrappers of UIMirror (module Framework) and its MirrorType (in the class's own table).
#pragma once

#include "lunex/LuaState.h"
#include "ui/widgets/UIMirror.h"

struct Framework_UIMirrorWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_UIMirror_MirrorTypeWrap {
    static void Register(lunex::LuaState& L);
};
