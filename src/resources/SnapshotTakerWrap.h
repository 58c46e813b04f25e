// Script wrappers of the snapshot taker (module Framework) and its singleton base.
#pragma once

#include "lunex/LuaState.h"
#include "resources/SnapshotTaker.h"

struct Framework_SnapshotTakerWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_SingletonScenelet_Framework_SnapshotTakerWrap {
    static void Register(lunex::LuaState& L);
};
