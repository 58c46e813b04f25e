// The activity module's own script state: started for each accepted configuration, fed script text
// by name from the module's scripts source, running each group's entry scripts once per state,
// calling script functions for the rest of the module and reporting script errors. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/RemoteConfig.h"
#include "lunex/Value.h"

namespace lunex {
class LuaState;
}

namespace com::quorrel::tessaly {

class LuaStateManager {
public:
    LuaStateManager() = delete;

    // The state's script bytes by chunk name (the pooled text asset name + ".lua"); none when there
    // is no such script. The asset manager installs itself here; until then no script is found.
    using LuaBytesSource = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;
    static void SetLuaBytesSource(LuaBytesSource source);
    static std::optional<std::vector<std::uint8_t>> GetLuaBytes(const std::string& name);

    // A new state with its helper object "LuaStateProxy_0" (survives scene loads), the module's
    // registries, the loader hook GetLuaBytes and the error hook ReportLuaError. An open state is
    // closed first.
    static void Initialize();
    static bool IsInitialized();
    // Closes the state and its helper and forgets the groups that ran; the next Initialize makes a
    // new state.
    static void Reset();

    static bool IsGroupLuaExecuting(const std::string& group);
    // Runs, in order, every file of the list whose name contains "_lua" (any case) as the chunk
    // GetLuaName(name). A group runs once per state: asking again is an error report and runs
    // nothing. A failing file is reported and the next one runs.
    static void DoLuaFileInFileInfoList(const std::string& group, const std::vector<RemoteConfig::AssetInfoPtr>& fileList);
    // The chunk's first result; none when the script is missing (logged) or fails (reported).
    static std::optional<lunex::Value> DoFile(const std::string& name);
    // The second piece of the file name split at "_" ("android_Main_lua.assetbundle" -> "Main").
    static std::string GetLuaName(const std::string& fileName);
    // Calls the function at the dotted path with the arguments: its first result, or none without
    // a state, without such a function or after a script error (reported).
    static std::optional<lunex::Value> CallLuaFunction(const std::string& functionName,
                                                        const std::vector<lunex::Value>& args);
    // Lets go of a result that holds a script reference.
    static void Release(std::optional<lunex::Value>& result);
    // Reports the script error (occurrence and detail) and logs it.
    static void ReportLuaError(const std::string& error);

    // The state while one is open (tests and the module's own calls), else null.
    static lunex::LuaState* State();
};

}  // namespace com::quorrel::tessaly
