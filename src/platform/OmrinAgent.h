// The bridge to the publisher's crash-report SDK, whose agent is a Java class with static methods.
// It captures engine log messages and unhandled exceptions, turns them into exception reports
// (type, name, reason, cleaned stack trace, quit flag), reports script errors, and passes the
// user id, scene tags, key/value data and log lines on. Every Java call is guarded: whatever the
// Java side throws is dropped without a message, and a throwing call changes no state.
//
// The log hook and scripts run on the main thread (log entries from other threads are handed to
// it); the unhandled-exception hook runs on the raising thread and reads only atomic flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "core/CLogger.h"
#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/Type.h"
#include "sdk/JavaClass.h"

namespace Framework {

class OmrinAgent : public engine::Typed {
    KIV_TYPE(OmrinAgent, engine::Typed, "Framework.OmrinAgent")

    using LogCallbackDelegate = Delegates::Framework_OmrinAgent_LogCallbackDelegate;
    using ExtrasHandler = std::function<std::map<std::string, std::string>()>;

    static constexpr int TYPE_V3D_EXCEPTION = 4;
    static constexpr int TYPE_LUA_ERROR = 5;
    static constexpr int GAME_TYPE_VANTOR = 2;
    static constexpr const char* kPluginVersion = "1.5.1";
    // Where the SDK lives on the Java side: settings of the build, not of the SDK.
    static inline std::string GAME_AGENT_CLASS = "com.kiv.omrin.agent.GameAgent";
    static inline std::string kBasePackage = "com.kiv.omrin";
    static inline std::string kMobileSdkPackage = "com.kiv.omrin.msdk";

    static void InitWithAppId(std::string_view appId);
    static void EnableExceptionHandler();
    static void ConfigCrashReporter(int type, int logLevel);
    static void ConfigDebugMode(bool enable);
    static void ConfigAutoQuitApplication(bool autoQuit) { autoQuit_ = autoQuit; }
    static void ConfigAutoReportLogLevel(LogSeverity level) { autoReportLogLevel_ = level; }
    static void ConfigDefault(std::optional<std::string> channel, std::optional<std::string> version,
                              std::optional<std::string> user, std::int64_t delay);
    static void RegisterLogCallback(const LogCallbackDelegate& handler);
    static void UnregisterLogCallback(const LogCallbackDelegate& handler);
    static void SetLogCallbackExtrasHandler(ExtrasHandler handler);
    // Caught reports: an exception object with an extra message (type 4), or a name, message and
    // trace (type 4, or the given type).
    static void ReportException(const engine::ExceptionRecord& e, std::string_view message);
    static void ReportException(std::string_view name, std::string_view message, std::string_view stackTrace);
    static void ReportException(std::string_view name, std::string_view message, std::string_view stackTrace, int errorType);
    static void ReportLuaError(std::string_view name, std::string_view message, std::string_view stackTrace, bool quitProgram);
    static void SetUserId(std::string_view userId);
    static void SetScene(int sceneId);
    static void AddSceneData(std::string_view key, std::string_view value);
    // Debug-mode lines on standard output: "[OmrinAgent] <Debug> - {tag} : {text}".
    static void DebugLog(std::optional<std::string> tag, std::string_view format, const std::vector<std::string>& args = {});
    static void PrintLog(LogSeverity level, std::string_view format, const std::vector<std::string>& args = {});

    static std::string PluginVersion() { return kPluginVersion; }
    static bool IsInitialized() { return initialized_; }
    static bool AutoQuitApplicationAfterReport() { return autoQuit_; }

    // The pieces of a report, open for tests: the message parse of a captured log entry, the
    // trace rewrite and the frame lines of an exception object.
    struct Parsed {
        std::string type;
        std::string reason;
        std::string stackTrace;
    };
    static Parsed ParseMessage(LogSeverity severity, const std::string& message, const std::string& stackTrace);
    static std::optional<std::string> RewriteTrace(const std::string& trace);
    static std::string FrameLines(const engine::ExceptionRecord& e);
    // The engine's log hook and the runtime's exception hook, as installed.
    static void OnLogMessage(const std::string& condition, const std::string& stackTrace, engine::LogType type);
    static void OnUncaughtException(const void* sender, const engine::UnhandledExceptionArgs* args);

    // Where debug lines go (standard output unless replaced), and a fresh agent, for tests.
    static void SetDebugSinkForTesting(std::function<void(const std::string&)> sink);
    static void ResetForTesting();

private:
    static void InstallHooks();
    static void Handle(LogSeverity severity, std::string name, const std::string& message, std::string stackTrace,
                       bool uncaught, int errorType);
    static void Report(bool uncaught, const std::string& name, const std::string& reason, std::string stackTrace,
                       int errorType);
    static void LogRecord(LogSeverity level, const std::string& text);
    static void DebugLine(const std::string& tag, const std::string& text);
    // Runs a call on the agent class once the game type and the package name went first.
    static void CallAgent(const std::function<void(const sdk::JavaClass&)>& call);

    static inline std::atomic<bool> initialized_{false};
    static inline std::atomic<bool> autoQuit_{false};
    static inline std::atomic<bool> uncaughtAutoReportOnce_{false};
    static inline std::atomic<LogSeverity> autoReportLogLevel_{LogSeverity::LogError};
    static inline std::atomic<bool> debugMode_{false};
};

// The small static front that the script runtime and other code call.
class OmrinBridge {
public:
    static void EnableExceptionHandler() { OmrinAgent::EnableExceptionHandler(); }
    static void SetUserId(std::string_view userId) { OmrinAgent::SetUserId(userId); }
    static void ReportLuaErrorInfo(std::string_view name, std::string_view message, std::string_view stackTrace,
                                   bool quitProgram) {
        OmrinAgent::ReportLuaError(name, message, stackTrace, quitProgram);
    }
    // Splits at the first newline: the message before it, the stack after it (the whole text
    // when the newline is missing or leads).
    static void ReportLuaError(const std::optional<std::string>& luaStacktrace);
};

// Not used by the client; kept for scripts that extend the agent.
class OmrinCallback {
public:
    virtual ~OmrinCallback() = default;
    virtual void OnApplicationLogCallbackHandler(const std::string& condition, const std::string& stackTrace,
                                                 engine::LogType type) = 0;
};

}  // namespace Framework
