// Script registration of Kiv.Bloom (module Kiv) and of its option flags, Kiv.Bloom.Options (in
// the class table of Kiv.Bloom).
#pragma once

#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "presentation/Bloom.h"

LUNEX_ENUM(Kiv::Bloom::Options, "Kiv.Bloom.Options");

struct Kiv_BloomWrap {
    static void Register(lunex::LuaState& L);
};

struct Kiv_Bloom_OptionsWrap {
    static void Register(lunex::LuaState& L);
};
