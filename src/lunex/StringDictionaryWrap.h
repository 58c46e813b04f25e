// Script registration of the text-to-text dictionary: class Dictionary_string_string in the module
// that is open (System.Collections.Generic): New, Add, Remove, Clear, ContainsKey, ContainsValue,
// TryGetValue (found, value), get_Item and set_Item by key, Count.
#pragma once

#include "lunex/LuaState.h"

struct System_Collections_Generic_Dictionary_string_stringWrap {
    static void Register(lunex::LuaState& L);
};
