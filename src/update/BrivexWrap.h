// Script registration of the update service's values: the record Halvane.Brivex.NewVersionInfo and
// the enumerations Halvane.Brivex.UpdateType and Halvane.Brivex.MessageBoxType, into the module
// that is open.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"
#include "update/BrivexDefs.h"

LUNEX_ENUM(Halvane::Brivex::UpdateType, "Halvane.Brivex.UpdateType");
LUNEX_ENUM(Halvane::Brivex::MessageBoxType, "Halvane.Brivex.MessageBoxType");
LUNEX_RECORD(Halvane::Brivex::NewVersionInfo, "Halvane.Brivex.NewVersionInfo");

struct Halvane_Brivex_NewVersionInfoWrap {
    static void Register(lunex::LuaState& L);
};

struct Halvane_Brivex_UpdateTypeWrap {
    static void Register(lunex::LuaState& L);
};

struct Halvane_Brivex_MessageBoxTypeWrap {
    static void Register(lunex::LuaState& L);
};
