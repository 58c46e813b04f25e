// Script wrappers of the server directory's records and enumerations (module Halvane) and of the
// generic lists over nodes and roles (module System.Collections.Generic).
#pragma once

#include "cloud/Qdir.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(Halvane::TreeNodeType, "Halvane.TreeNodeType");
LUNEX_ENUM(Halvane::TreeNodeTag, "Halvane.TreeNodeTag");
LUNEX_ENUM(Halvane::TreeNodeFlag, "Halvane.TreeNodeFlag");

struct Halvane_NodeWrapperWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_LeafNodeWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_CategoryNodeWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_TreeInfoWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_TreeNodeTypeWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_TreeNodeFlagWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_TreeNodeTagWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_QDirRoleCollectionWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_QDirRoleInfoWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_QdirCustomDataWrap {
    static void Register(lunex::LuaState& L);
};
struct Halvane_TreeNodeBaseWrap {
    static void Register(lunex::LuaState& L);
};
// List_Halvane_NodeWrapper and List_Halvane_QDirRoleInfo, into the module that is open.
struct List_Halvane_NodeWrapperWrap {
    static void Register(lunex::LuaState& L);
};
struct List_Halvane_QDirRoleInfoWrap {
    static void Register(lunex::LuaState& L);
};
