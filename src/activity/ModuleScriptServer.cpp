/*
 * Supplies what a script server needs to run as the module's state: log sinks, registry names and
 * a lookup that resolves each name to its bind-list function.
 */
#include "activity/ModuleScriptServer.h"

#include <utility>

#include "activity/Logger.h"
#include "bindings/NamedEntries.h"

namespace com::quorrel::tessaly {

const std::vector<std::string>& ModuleRegistryNames() {
    static const std::vector<std::string> names{"com.quorrel.tessaly.BindVantor", "com.quorrel.tessaly.BindVantorUI",
                                                "com.quorrel.tessaly.BindCustom"};
    return names;
}

lunex::ScriptServer::RegistryLookup ModuleRegistryLookup() {
    return [](const std::string& name) -> std::function<lunex::ScriptServer::BindList()> {
        // The search happens when the server asks for a name, not when the lookup is made. An
        // unknown name yields an empty function, which must be tested before it is called.
        auto* list = Framework::NamedEntries::Find<lunex::ScriptServer::BindList()>(name, "GetBindList");
        if (list == nullptr) return nullptr;
        return list;
    };
}

bool OpenModuleScriptServer(lunex::ScriptServer& server, lunex::LuaState::LoaderHook loader,
                            lunex::LuaState::ErrorHook errors) {
    // The sinks are set before Open so that lines logged while the state starts already reach the
    // module log.
    server.SetLogSinks([](const std::string& line) { Logger::Log(line); },
                       [](const std::string& line) { Logger::LogError(line); });
    return server.Open(std::move(loader), std::move(errors), ModuleRegistryLookup(), ModuleRegistryNames(), true);
}

}  // namespace com::quorrel::tessaly
