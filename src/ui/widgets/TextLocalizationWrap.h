// Script wrappers of the localised text element (module Kiv) and the text measurer (global module).
#pragma once

#include "lunex/LuaState.h"

struct Kiv_LocalizableTextWrap {
    static void Register(lunex::LuaState& L);
};

struct TextGeneratorUtilWrap {
    static void Register(lunex::LuaState& L);
};
