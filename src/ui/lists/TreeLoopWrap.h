// Script registration of the tree list: Framework.TreeLoop and its records Framework.TreeRootInfo
// and Framework.TreeNodeInfo, into the module that is open.
#pragma once

#include "lunex/LuaState.h"

struct Framework_TreeLoopWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_TreeRootInfoWrap {
    static void Register(lunex::LuaState& L);
};
struct Framework_TreeNodeInfoWrap {
    static void Register(lunex::LuaState& L);
};
