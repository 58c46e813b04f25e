/*
 * Owns the module's one script server and runs the entry scripts of asset groups in it. The
 * functions share a single StateData: Initialize opens the server, State gives access to it while
 * it is open, and Reset closes it and forgets which groups were started. Script bytes come from
 * the installed source through GetLuaBytes, both for DoFile and for the server itself. The source
 * therefore has to be set before a script is loaded; without one every name counts as not found.
 */
#include "activity/LuaStateManager.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <stdexcept>

#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/ModuleScriptServer.h"
#include "engine/Player.h"
#include "lunex/LuaState.h"
#include "lunex/ScriptServer.h"

namespace com::quorrel::tessaly {

namespace {

struct StateData {
    std::unique_ptr<lunex::ScriptServer> luaSvr;
    bool isInitialized = false;
    // Groups started since the last Reset. A name stays after its scripts have returned.
    std::set<std::string> executingLuaGroupSet;
    LuaStateManager::LuaBytesSource source;
    // True while a shutdown callback is registered, so opening the state repeatedly does not
    // register more of them.
    bool closesAtShutdown = false;
};

StateData& S() {
    static StateData s;
    return s;
}

std::string Lower(std::string s) {
    // Taken as unsigned char because tolower is undefined for negative values, which bytes of
    // non-ASCII names can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void LuaStateManager::SetLuaBytesSource(LuaBytesSource source) { S().source = std::move(source); }

std::optional<std::vector<std::uint8_t>> LuaStateManager::GetLuaBytes(const std::string& name) {
    if (!S().source) return std::nullopt;
    return S().source(name);
}

void LuaStateManager::Initialize() {
    StateData& s = S();
    // An earlier state is closed first, which also clears the started groups, so they can run
    // again in the new one.
    if (s.luaSvr) Reset();
    s.luaSvr = std::make_unique<lunex::ScriptServer>();
    const bool opened = OpenModuleScriptServer(*s.luaSvr, &LuaStateManager::GetLuaBytes, &LuaStateManager::ReportLuaError);
    if (!opened) {
        // The server has reported why at the error hook and closed again.
        s.luaSvr.reset();
        return;
    }
    if (engine::SceneObject* helper = s.luaSvr->Helper()) helper->SetName("LuaStateProxy_0");
    s.isInitialized = true;
    // A state still open when the player quits closes with it, while the engine and its log are
    // still there, not at process exit after them.
    if (!s.closesAtShutdown) {
        s.closesAtShutdown = true;
        engine::Player::AtShutdown([] {
            // Cleared so that a later Initialize registers a callback again.
            S().closesAtShutdown = false;
            Reset();
        });
    }
    Logger::LogInfo("Lua虚拟机初始化成功");
}

bool LuaStateManager::IsInitialized() { return S().isInitialized; }

lunex::LuaState* LuaStateManager::State() {
    StateData& s = S();
    // Null before Initialize, after a failed opening and from the start of Reset; callers must
    // check.
    return s.isInitialized && s.luaSvr ? s.luaSvr->State() : nullptr;
}

void LuaStateManager::Reset() {
    StateData& s = S();
    // Cleared before Close, so State already gives null to code that runs while the server closes.
    s.isInitialized = false;
    s.executingLuaGroupSet.clear();
    if (s.luaSvr) {
        s.luaSvr->Close();
        s.luaSvr.reset();
    }
}

bool LuaStateManager::IsGroupLuaExecuting(const std::string& group) { return S().executingLuaGroupSet.contains(group); }

// Takes the part between the first two underscores: "12_main_lua.txt" has them at 2 and 7, which
// gives the 4 characters "main". With one underscore it takes everything after it, and with none
// the result is empty.
std::string LuaStateManager::GetLuaName(const std::string& fileName) {
    const std::size_t first = fileName.find('_');
    if (first == std::string::npos) return {};
    const std::size_t second = fileName.find('_', first + 1);
    return fileName.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

void LuaStateManager::DoLuaFileInFileInfoList(const std::string& group,
                                              const std::vector<RemoteConfig::AssetInfoPtr>& fileList) {
    StateData& s = S();
    if (s.executingLuaGroupSet.contains(group)) {
        const std::string message = "资源组 " + group + " 中的Lua文件正在运行中~";
        Logger::LogError(message);
        DelegateAggregator::ReportError(message, 0);
        return;
    }
    // Entered before the scripts run, so a script that starts its own group again is turned away
    // above.
    s.executingLuaGroupSet.insert(group);
    for (const RemoteConfig::AssetInfoPtr& file : fileList) {
        // Skips null entries and files without "_lua" in the name, in upper or lower case.
        if (!file || Lower(file->name).find("_lua") == std::string::npos) continue;
        const std::string chunk = GetLuaName(file->name);
        Logger::Log("资源组加载完成，开始执行入口Lua文件： " + chunk);
        // Caught per file, so one failing script does not keep the rest of the group from running.
        try {
            std::optional<lunex::Value> result = DoFile(chunk);
            Release(result);
        } catch (const std::exception& e) {
            const std::string message = "Lua DoFile 失败， FileName: " + chunk + " : " + e.what();
            DelegateAggregator::Report(message, ErrorCode::LUA_DO_FILE_EXCEPTION, ErrorCode::QNM2_TYPE_ACCUMULATION);
            DelegateAggregator::Report(message, ErrorCode::LUA_SCRIPT_EXCEPTION_DETAIL, ErrorCode::QNM2_TYPE_LITERALS);
        }
    }
    // A size of 1 means no other group was started since the last Reset, so later groups do not
    // send this report again.
    if (s.executingLuaGroupSet.size() == 1) {
        DelegateAggregator::Report("执行Lua了", ErrorCode::EXECUTE_ENTRY_LUA, ErrorCode::QNM2_TYPE_ACCUMULATION);
    }
}

std::optional<lunex::Value> LuaStateManager::DoFile(const std::string& name) {
    lunex::LuaState* state = State();
    // A state that is not running throws, while a missing or empty file is only logged and gives
    // no value. DoLuaFileInFileInfoList therefore reports the first case but not the second.
    if (state == nullptr) throw std::logic_error("the module's script state is not running");
    const std::optional<std::vector<std::uint8_t>> bytes = GetLuaBytes(name);
    if (!bytes || bytes->empty()) {
        Logger::LogError("没有找到Lua文件： " + name);
        return std::nullopt;
    }
    // The length is passed explicitly, so zero bytes inside a chunk do not cut it short. The view
    // points into bytes, which lives until the call returns.
    return state->DoChunk(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), name);
}

std::optional<lunex::Value> LuaStateManager::CallLuaFunction(const std::string& functionName,
                                                             const std::vector<lunex::Value>& args) {
    lunex::LuaState* state = State();
    if (state == nullptr) return std::nullopt;
    lunex::LuaFunctionPtr fn = state->GetFunctionByPath(functionName);
    // No value can mean that the state is not running or that the path names no function; the
    // caller cannot tell these apart.
    if (!fn) return std::nullopt;
    std::optional<lunex::Value> result = state->CallFunction(fn, args);
    fn->Dispose();
    return result;
}

void LuaStateManager::Release(std::optional<lunex::Value>& result) { result.reset(); }

// Serves as the server's error hook from the moment of opening, when State still gives null, so it
// must not depend on a running state.
void LuaStateManager::ReportLuaError(const std::string& error) {
    DelegateAggregator::Report(error, ErrorCode::LUA_SCRIPT_EXCEPTION, ErrorCode::QNM2_TYPE_ACCUMULATION);
    DelegateAggregator::Report(error, ErrorCode::LUA_SCRIPT_EXCEPTION_DETAIL, ErrorCode::QNM2_TYPE_LITERALS);
    Logger::LogError(error);
}

}  // namespace com::quorrel::tessaly
