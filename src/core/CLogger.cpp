/*
 * Sends log text to the engine console and to file recorders that are created on first use, with
 * one mutex-guarded state object behind every operation. Information and warning lines go straight
 * to the general recorder. Error lines go only to the engine's log and come back through the
 * handler that Init registers, so before Init they do not reach the file. An upload copies the
 * URL, takes a recorder's text and passes both to the registered post function.
 */
#include "core/CLogger.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/Application.h"
#include "engine/WebRequest.h"

namespace Framework {

namespace {

constexpr float kUploadTimeout = 10;

struct LoggerState {
    std::mutex mutex;  // guards everything below except the published general recorder
    // Non-owning copy of generalOwner's pointer, so that finding the general recorder takes no
    // lock once it exists.
    std::atomic<FileLogRecorder*> general{nullptr};
    std::unique_ptr<FileLogRecorder> generalOwner;
    std::unique_ptr<FileLogRecorder> res;
    std::unique_ptr<FileLogRecorder> time;
    // Recorders replaced by ResetForTesting stay alive: another thread may still be writing.
    std::vector<std::unique_ptr<FileLogRecorder>> retired;
    std::string webLogUrl;
    CLogger::WebFormPost post;
    std::atomic<bool> isInit{false};
    std::optional<engine::Application::HandlerId> logHandler;
    std::terminate_handler previousTerminate = nullptr;
    bool terminateInstalled = false;
    std::atomic<bool> stopwatchRunning{false};
    std::atomic<std::chrono::steady_clock::rep> stopwatchStart{0};
};

// A function-local static is built on the first call, even when several threads race for it, so
// logging already works while other static objects are being constructed.
LoggerState& S() {
    static LoggerState state;
    return state;
}

bool IsBlank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

// With msg "hi" and color "#ff0000" the result is "<color=#ff0000>hi</color>"; a blank color gives
// msg unchanged. The color text itself is not validated.
std::string Colored(std::string_view msg, std::string_view color) {
    if (color.empty() || IsBlank(color)) return std::string(msg);
    std::string out = "<color=";
    out.append(color).append(">").append(msg).append("</color>");
    return out;
}

// The mutex covers finding or creating the recorder, not the writing done through the returned
// reference. It is not recursive, so the caller must not hold it already.
FileLogRecorder& Lazy(std::unique_ptr<FileLogRecorder>& slot, const char* name) {
    LoggerState& s = S();
    std::lock_guard lock(s.mutex);
    if (!slot) slot = std::make_unique<FileLogRecorder>(name);
    return *slot;
}

// Without a current exception (a direct std::terminate, for example) nothing is logged. The
// comparison with OnTerminate keeps the chain from calling itself forever, and abort ends the
// process if the previous handler returns, because a terminate handler must not.
void OnTerminate() {
    if (std::exception_ptr e = std::current_exception()) CLogger::_OnUncaughtExceptionHandler(e);
    std::terminate_handler previous = S().previousTerminate;
    if (previous != nullptr && previous != &OnTerminate) previous();
    std::abort();
}

// The function is copied under the lock and called after its release. Both the post function and
// the warning below may enter the logger again, which would deadlock on a held mutex.
void Post(const std::string& url, const char* field, std::string content) {
    CLogger::WebFormPost post;
    {
        std::lock_guard lock(S().mutex);
        post = S().post;
    }
    if (!post) {
        CLogger::LogWarn("Log upload dropped: no HTTP connection is available");
        return;
    }
    engine::WebForm form;
    form.AddField(field, std::move(content));
    post(url, form, kUploadTimeout);
}

}  // namespace

// Double-checked creation: the acquire load pairs with the release store, so a thread that sees
// the pointer also sees a fully built recorder. The second test, under the lock, stops two threads
// that both found null from creating two.
FileLogRecorder& CLogger::generalRecorder() {
    LoggerState& s = S();
    if (FileLogRecorder* r = s.general.load(std::memory_order_acquire)) return *r;
    std::lock_guard lock(s.mutex);
    if (!s.generalOwner) {
        s.generalOwner = std::make_unique<FileLogRecorder>("quillan");
        s.general.store(s.generalOwner.get(), std::memory_order_release);
    }
    return *s.generalOwner;
}

FileLogRecorder& CLogger::resRecorder() { return Lazy(S().res, "resource"); }
FileLogRecorder& CLogger::timeRecorder() { return Lazy(S().time, "time"); }

bool CLogger::isInit() { return S().isInit.load(); }

void CLogger::Init() {
    LoggerState& s = S();
    if (s.isInit.load()) return;
    isDebugBuild = engine::Application::isDebugBuild() || engine::Application::isEditor();
    // Comes before the log handler is added, because from then on lines can arrive from other
    // threads.
    generalRecorder().SetSupportMTR(true);
    // The switches are only ever turned off here, and enableErrorLog is left alone, so errors are
    // still reported in release builds.
    if (!isDebugBuild) {
        enableLog = false;
        enableWarnLog = false;
    }
    // The start is stored before the running flag, so a thread that sees the flag set also reads a
    // valid start.
    s.stopwatchStart = std::chrono::steady_clock::now().time_since_epoch().count();
    s.stopwatchRunning = true;
    // The application's handlers run once per entry on the logging thread: every entry of every
    // thread arrives here exactly once.
    const auto id = engine::Application::AddLogHandler(&CLogger::_OnLogCallbackHandler);
    {
        std::lock_guard lock(s.mutex);
        s.logHandler = id;
        // Installing twice would store OnTerminate as its own predecessor and lose the real one.
        if (!s.terminateInstalled) {
            s.previousTerminate = std::set_terminate(&OnTerminate);
            s.terminateInstalled = true;
        }
    }
    s.isInit = true;
}

void CLogger::Log(std::string_view msg, std::string_view color) {
    if (!enableLog.load(std::memory_order_relaxed)) return;
    ForceLog(msg, color);
}

void CLogger::ForceLog(std::string_view msg, std::string_view color) {
    engine::Debug::Log(Colored(msg, color));
    generalRecorder().Log(msg);
}

void CLogger::LogWarn(std::string_view msg) {
    if (!enableWarnLog.load(std::memory_order_relaxed)) return;
    engine::Debug::LogWarning(msg);
    generalRecorder().LogWarn(msg);
}

// Nothing is written to the recorder here: after Init the engine's log entry returns through
// _OnLogCallbackHandler, and a direct write would put each error in the file twice.
void CLogger::LogError(std::string_view msg) {
    if (!enableErrorLog.load(std::memory_order_relaxed)) return;
    engine::Debug::LogError(msg);
}

void CLogger::LogException(const std::exception& e) {
    if (!enableErrorLog.load(std::memory_order_relaxed)) return;
    // C++ exceptions carry no stack trace; script errors have theirs inside the message.
    engine::Debug::LogError(std::string(e.what()) + "\n");
}

void CLogger::LogResource(std::string_view msg) {
    if (!enableLog.load(std::memory_order_relaxed)) return;
    resRecorder().Log(msg);
}

// A key "login" logged 1500 ms after Init gives "login[elapsedMs=1500]". Before Init the stopwatch
// is not running and the value is 0.
void CLogger::LogTimeStamp(std::string_view key) {
    if (!enableLog.load(std::memory_order_relaxed)) return;
    LoggerState& s = S();
    long long ms = 0;
    if (s.stopwatchRunning.load()) {
        // The atomic holds a bare tick count, which is turned back into the clock's own duration
        // before subtracting; the cast to milliseconds then drops the fraction.
        const auto start = std::chrono::steady_clock::duration(s.stopwatchStart.load());
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch() - start)
                 .count();
    }
    std::string text(key);
    text.append("[elapsedMs=").append(std::to_string(ms)).append("]");
    timeRecorder().Log(text);
}

void CLogger::SetWebLogUrl(std::string url) {
    std::lock_guard lock(S().mutex);
    S().webLogUrl = std::move(url);
}

std::string CLogger::webLogUrl() {
    std::lock_guard lock(S().mutex);
    return S().webLogUrl;
}

// Unlike the other two uploads this one ignores enableLog, since the general log also holds
// warnings and errors. The two contents go as separate posts under the same field name.
void CLogger::SendGeneralLogToWeb() {
    const std::string url = webLogUrl();
    if (url.empty()) return;
    FileLogRecorder& r = generalRecorder();
    Post(url, "log", r.GetContent());
    Post(url, "log", r.GetPrevContent());
}

void CLogger::SendTimeLogToWeb() {
    const std::string url = webLogUrl();
    if (url.empty() || !enableLog.load()) return;
    Post(url, "time", timeRecorder().GetContent());
}

void CLogger::SendResourceLogToWeb() {
    const std::string url = webLogUrl();
    if (url.empty() || !enableLog.load()) return;
    Post(url, "resource", resRecorder().GetContent());
}

// Other types are skipped because ForceLog and LogWarn have already written their own lines. This
// must write to the recorder directly: calling LogError would produce a new engine entry and bring
// it back here.
void CLogger::_OnLogCallbackHandler(const std::string& message, const std::string& stackTrace, engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    generalRecorder().LogError(message + "\n" + stackTrace);
}

void CLogger::_OnUncaughtExceptionHandler(std::exception_ptr exception) {
    if (!exception || !enableErrorLog.load()) return;
    // Every exception is written, whatever its type: a derived type is what nearly every real
    // exception is.
    std::string message;
    // An exception_ptr gives no direct access to its object, so it is rethrown and caught to reach
    // the message.
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    generalRecorder().LogError(message + "\n");
}

void CLogger::SetWebFormPost(WebFormPost post) {
    std::lock_guard lock(S().mutex);
    S().post = std::move(post);
}

void CLogger::ResetForTesting() {
    LoggerState& s = S();
    std::optional<engine::Application::HandlerId> handler;
    {
        std::lock_guard lock(s.mutex);
        handler = s.logHandler;
        s.logHandler.reset();
    }
    // Done without the mutex, so a handler running at this moment can still take it in
    // generalRecorder.
    if (handler) engine::Application::RemoveLogHandler(*handler);
    std::lock_guard lock(s.mutex);
    if (s.terminateInstalled) {
        std::set_terminate(s.previousTerminate);
        s.terminateInstalled = false;
        s.previousTerminate = nullptr;
    }
    // Cleared before the owner is moved, so new callers take the locked path and wait for the
    // reset to finish. A thread that loaded the pointer earlier still holds a live recorder, kept
    // in retired.
    s.general.store(nullptr, std::memory_order_release);
    if (s.generalOwner) s.retired.push_back(std::move(s.generalOwner));
    if (s.res) s.retired.push_back(std::move(s.res));
    if (s.time) s.retired.push_back(std::move(s.time));
    s.webLogUrl.clear();
    s.post = nullptr;
    s.stopwatchRunning = false;
    s.isInit = false;
    // Init may have switched the first two off and never switches them on, so the defaults must be
    // restored here.
    enableLog = true;
    enableWarnLog = true;
    enableErrorLog = true;
    isDebugBuild = false;
}

}  // namespace Framework
