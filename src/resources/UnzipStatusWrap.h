// Script registration of the archive extraction outcome: enumeration Framework.UnzipStatus, into
// the module that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "resources/ZipUtil.h"

LUNEX_ENUM(Framework::UnzipStatus, "Framework.UnzipStatus");

struct Framework_UnzipStatusWrap {
    static void Register(lunex::LuaState& L);
};
