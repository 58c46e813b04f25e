// The client's one logger. Prints to the engine's console and mirrors the text into three log
// files: the general log "quillan" (created on first use of the logger), "resource" and "time"
// (created on first use of each). After Init it also writes every error and exception that any
// code reports to the engine's log, from any thread, and every exception that escapes a thread,
// into the general log. Every operation may be called from any thread except the resource and
// time logs, which are the main thread's.
//
// How other code logs:  Framework::CLogger::Log("text");  CLogger::LogWarn(...);
// CLogger::LogError(...);  test CLogger::enableLog before building costly info text.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/FileLogRecorder.h"
#include "engine/Debug.h"
#include "engine/Type.h"

namespace engine {
class WebForm;
}

namespace Framework {

// Levels of the crash-report agent; registered here for scripts.
enum class LogSeverity { Log = 0, LogDebug = 1, LogInfo = 2, LogWarning = 3, LogAssert = 4, LogError = 5, LogException = 6 };

class CLogger : public engine::Typed {
    KIV_TYPE(CLogger, engine::Typed, "Framework.CLogger")

    // Gate Log, LogResource, LogTimeStamp and the time and resource uploads.
    static inline std::atomic<bool> enableLog{true};
    // Gates LogWarn.
    static inline std::atomic<bool> enableWarnLog{true};
    // Gates LogError, LogException and the escaped-exception hook.
    static inline std::atomic<bool> enableErrorLog{true};
    // Set by Init: a development build or the editor.
    static inline std::atomic<bool> isDebugBuild{false};

    static bool isInit();

    // Once per process: flags for the build kind (information and warnings off outside
    // development builds and the editor), locking for the general log, the hooks.
    static void Init();

    // The console line carries "<color=...>" tags when color is not blank; the file line never does.
    static void Log(std::string_view msg, std::string_view color = {});
    // Log without the enableLog test, for start-up milestones.
    static void ForceLog(std::string_view msg, std::string_view color = "#ffffff");
    static void LogWarn(std::string_view msg);
    // Prints at error level; the file line comes through the engine-log hook installed by Init.
    static void LogError(std::string_view msg);
    static void LogException(const std::exception& e);
    // A line in the resource log, nothing on the console.
    static void LogResource(std::string_view msg);
    // "key[elapsedMs=N]" in the time log, N counted from Init.
    static void LogTimeStamp(std::string_view key);

    static void SetWebLogUrl(std::string url);
    static std::string webLogUrl();
    // Form posts of the logs to webLogUrl, 10-second time-out, outcome not observed.
    static void SendGeneralLogToWeb();
    static void SendTimeLogToWeb();
    static void SendResourceLogToWeb();

    static FileLogRecorder& generalRecorder();
    static FileLogRecorder& resRecorder();
    static FileLogRecorder& timeRecorder();

    // The hook for the engine's log entries: errors and exceptions become error lines.
    static void _OnLogCallbackHandler(const std::string& message, const std::string& stackTrace, engine::LogType type);
    // The hook for an exception that escaped a thread.
    static void _OnUncaughtExceptionHandler(std::exception_ptr exception);

    // How the uploads reach the network: the HTTP connection component registers itself here
    // (the logger sits below it). Without one, an upload is dropped with a warning.
    using WebFormPost = std::function<void(const std::string& url, const engine::WebForm& form, float timeout)>;
    static void SetWebFormPost(WebFormPost post);

    // Back to the state before first use, hooks removed (tests: a new "run" of the logger).
    static void ResetForTesting();
};

}  // namespace Framework
