// Opening the module's own script state on the runtime's server: the runtime's start script, then
// the module's three registries, found by name in this order (the binding library supplies them,
// see bindings/ModuleRegistries.h), with the server's own log lines going to the module log
// (information to Logger.Log, errors to Logger.LogError). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "lunex/ScriptServer.h"

namespace com::quorrel::tessaly {

// The registries of the module's state, in the order the state runs them.
const std::vector<std::string>& ModuleRegistryNames();

// Finds a registry's GetBindList by its name; none when no linked library supplies it.
lunex::ScriptServer::RegistryLookup ModuleRegistryLookup();

// Opens the server as the module's state with these hooks; false (with the error at the hook)
// when it could not start.
bool OpenModuleScriptServer(lunex::ScriptServer& server, lunex::LuaState::LoaderHook loader,
                            lunex::LuaState::ErrorHook errors);

}  // namespace com::quorrel::tessaly
