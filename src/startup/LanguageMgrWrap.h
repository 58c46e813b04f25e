// Script wrappers of the language map (module Framework): LanguageMgr, its singleton base and the
// language enumeration.
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "startup/LanguageMgr.h"

LUNEX_ENUM(Framework::EGameLanguageType, "Framework.EGameLanguageType");

struct Framework_LanguageMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_Singleton_Framework_LanguageMgrWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_EGameLanguageTypeWrap {
    static void Register(lunex::LuaState& L);
};
