// Script registration of the logger: class Framework.CLogger and enumeration
// Framework.LogSeverity, each into the module that is open.
#pragma once

#include "core/CLogger.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(Framework::LogSeverity, "Framework.LogSeverity");

struct Framework_CLoggerWrap {
    static void Register(lunex::LuaState& L);
};

struct Framework_LogSeverityWrap {
    static void Register(lunex::LuaState& L);
};
