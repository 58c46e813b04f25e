// The activity module's own log, apart from the game's: console lines with the "<b>[Tessaly]</b> "
// prefix gated by Enable and LogLevel, and every message handed to one hook whatever the gates.
// The LogHook component installs that hook and fans messages out to recorders: the daily log file
// (LogWriter) and the on-screen log window (LogConsole). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace com::quorrel::tessaly {

class Logger {
public:
    Logger() = delete;

    static constexpr int ERROR = 0;
    static constexpr int WARNING = 1;
    static constexpr int INFO = 2;
    static constexpr int DEBUG = 3;
    static constexpr const char* kPrefix = "<b>[Tessaly]</b> ";

    using Hook = std::function<void(const std::string& message, const std::string& stackTrace, int level)>;
    static Hook HandleLog;
    static bool Enable;
    static int LogLevel;

    static void Log(std::string_view message);         // DEBUG, plain console line
    static void LogInfo(std::string_view message);     // INFO, plain console line
    static void LogWarning(std::string_view message);  // WARNING, warning line
    static void LogError(std::string_view message);    // ERROR, also a warning line

    // Back to the start of the run (tests): no hook, enabled, level 0.
    static void ResetForTesting();
};

// One message as the recorders get it.
struct Log {
    std::string message;
    std::string stackTrace;
    int level = Logger::DEBUG;
};

class ILogRecorder {
public:
    virtual ~ILogRecorder() = default;
    virtual void Add(const Log& log) = 0;
    virtual void Dispose() = 0;
};

// Appends each record to the day's file "log-yyyy-MM-dd.log" in the module's logs folder (the
// record's local date): level digit, two spaces, local time "yyyy-MM-dd HH:mm:ss:fff", then "\n",
// message, "\n", stack trace, "\n". Write failures are ignored.
class LogWriter : public ILogRecorder {
public:
    void Add(const Log& log) override;
    void Dispose() override {}
    void Write(const std::string& content);
    const std::string& LastPath() const { return lastPath_; }

private:
    std::string lastPath_;
};

// The on-screen log window: the newest 100 records, filters by level, copy and clean buttons.
class LogConsole : public engine::Component, public ILogRecorder {
    KIV_TYPE(LogConsole, engine::Component, "com.quorrel.tessaly.LogConsole")
public:
    static constexpr int FONT_SIZE = 20;
    static constexpr int LOG_MAX_COUNT = 100;
    static constexpr int OFFSET = 10;
    static engine::Color LevelColor(int level);

    void Awake() override;
    void OnGUI() override;
    void Add(const Log& log) override;
    void Dispose() override;

    const std::vector<Log>& Records() const { return logList_; }
    bool Visible() const { return visible_; }

private:
    bool visible_ = false;
    engine::Vector2 logListScrollPosition_{};
    engine::Vector2 selectedScrollPosition_{};
    engine::Rect windowRect_{};
    bool showDebug_ = true, showInfo_ = true, showWarning_ = true, showError_ = true;
    std::vector<Log> logList_;
    std::optional<Log> selectedLog_;
};

// Installs the log hook on the module's scene object and feeds the recorders.
class LogHook : public engine::Component {
    KIV_TYPE(LogHook, engine::Component, "com.quorrel.tessaly.LogHook")
public:
    void Awake() override;
    void Update() override;

    // Whether a switch of the remote configuration is on; the configuration sets this once it
    // exists (none: every switch is off, so neither window is added).
    static std::function<bool(std::string_view name)> FunctionSwitch;

    void ReadSettings();
    void InitHandLog();
    void AddLogWriter();
    void AddLogConsole();
    void AddErrorPanel();
    void HandleLog(const std::string& message, const std::string& stackTrace, int level);

    bool LocalLogSetting() const { return localLogSetting_; }
    std::size_t RecorderCount() const { return recorderList_.size(); }

private:
    // A recorder the hook owns (the writer) or a component beside it, held by a handle that reads
    // as destroyed once the component is gone.
    struct Recorder {
        std::shared_ptr<ILogRecorder> owned;
        engine::Ref<engine::Component> component;
        ILogRecorder* Get() const;
    };
    std::vector<Recorder> recorderList_;
    bool localLogSetting_ = false;
    bool isWriterAdded_ = false, isConsoleAdded_ = false, isErrorAdded_ = false, isHandLogInit_ = false;
};

}  // namespace com::quorrel::tessaly
