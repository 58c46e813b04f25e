// Script registration of Framework.HttpConnection and its closed singleton base
// SingletonScenelet_Framework_HttpConnection, each into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_HttpConnectionWrap {
    static void Register(lunex::LuaState& L);
};

struct SingletonScenelet_Framework_HttpConnectionWrap {
    static void Register(lunex::LuaState& L);
};
