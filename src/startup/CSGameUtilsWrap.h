// Script wrapper of the game utilities (module Kiv, class CSGameUtils) and of the search-option
// enumeration its listing takes (module System.IO).
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "startup/CSGameUtils.h"
#include "startup/GameConstWrap.h"
#include "startup/LanguageMgrWrap.h"

LUNEX_ENUM(Kiv::SearchOption, "System.IO.SearchOption");

struct Kiv_CSGameUtilsWrap {
    static void Register(lunex::LuaState& L);
};
struct System_IO_SearchOptionWrap {
    static void Register(lunex::LuaState& L);
};
