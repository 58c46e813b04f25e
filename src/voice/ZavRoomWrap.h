// Script wrappers of the voice room and its types (module QuorrelMobileGaming).
#pragma once

#include "lunex/LuaState.h"

struct QuorrelMobileGaming_IQMGRoomTypeWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_IQMGRoomWrap {
    static void Register(lunex::LuaState& L);
};

struct QuorrelMobileGaming_ZavRoomWrap {
    static void Register(lunex::LuaState& L);
};
