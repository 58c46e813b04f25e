// Script registration of local storage: Framework.LocalStorage and its closed singleton base
// Singleton_Framework_LocalStorage, each into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_LocalStorageWrap {
    static void Register(lunex::LuaState& L);
};

struct Singleton_Framework_LocalStorageWrap {
    static void Register(lunex::LuaState& L);
};
