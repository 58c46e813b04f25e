// Script registration of the digest helpers: static library Framework.MD5Hash, into the module
// that is open.
#pragma once

#include "lunex/LuaState.h"
#include "resources/MD5Hash.h"

struct Framework_MD5HashWrap {
    static void Register(lunex::LuaState& L);
};
