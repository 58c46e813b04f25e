// The registry of the whole script interface. Bind fills a fresh script state with the module
// tree, every class wrapper in its module and the script constructors of the bridged delegate
// types, then writes "Register lua type cost time: {seconds}" to the runtime's debug log.
//
// The script host reaches it by name (Framework::NamedEntries: "LuaBinder", "Bind"), once per
// state, after the Lua C modules are open and before the delegate factory is initialised.
// Bind catches nothing: an error in a wrapper or in opening a module leaves Bind there (what was
// registered stays) and reaches the host; the cost line is then not written.
#pragma once

#include "lunex/Lua.h"
#include "lunex/LuaState.h"

class LuaBinder {
public:
    static void Bind(lunex::LuaState& L);
};
