// Script wrappers of the platform types that the module's own scripts reach: the base object
// (System.Object: New, ReferenceEquals), the map from string to string
// (System.Collections.Generic.Dictionary_string_string) and the list of strings
// (System.Collections.Generic.List_string), each into the module that is open. Callbacks of the
// list's members are the module's reporting callbacks (LuaDelegation.h).
#pragma once

#include "lunex/LuaState.h"

struct Module_System_ObjectWrap {
    static void Register(lunex::LuaState& L);
};
struct Module_System_Collections_Generic_Dictionary_string_stringWrap {
    static void Register(lunex::LuaState& L);
};
struct Module_System_Collections_Generic_List_stringWrap {
    static void Register(lunex::LuaState& L);
};
