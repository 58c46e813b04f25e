// Script wrappers of the cross-scene route finder and its result (module Framework).
#pragma once

#include "lunex/LuaState.h"

struct Framework_CrossScenePathResultWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_CrossScenePathFinderWrap {
    static void Register(lunex::LuaState& L);
};
