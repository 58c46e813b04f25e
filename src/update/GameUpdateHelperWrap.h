// Script wrappers of the update events' script side (module Framework.HotUpdate): the helper and
// the enumeration of the event ids.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "update/GameUpdateHelper.h"
#include "update/HotUpdateDefs.h"

LUNEX_ENUM(Framework::HotUpdate::HotUpdateEventType, "Framework.HotUpdate.HotUpdateEventType");

struct Framework_HotUpdate_GameUpdateHelperWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_HotUpdate_HotUpdateEventTypeWrap {
    static void Register(lunex::LuaState& L);
};
