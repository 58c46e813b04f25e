/*
 * Carries the module's messages to the engine's console and, through one static hook, to a list of
 * recorders. Emit does both for the four Logger calls; the hook leads to LogHook::HandleLog, which
 * passes the message to each recorder still alive. LogHook reads its settings in Awake, then
 * decides again every frame in Update which recorders to add. LogWriter appends to disk, while
 * LogConsole keeps records in memory and draws them.
 */
#include "activity/Logger.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "activity/LocalDirectoryHelper.h"
#include "activity/ShowErrorPanel.h"
#include "activity/TessalySettings.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/Screen.h"
#include "engine/SceneObject.h"
#include "engine/WallClock.h"
#include "engine/gui/Gui.h"

namespace com::quorrel::tessaly {

// --- Logger -------------------------------------------------------------------------------------

Logger::Hook Logger::HandleLog;
bool Logger::Enable = true;
// At 0 only errors reach the console.
int Logger::LogLevel = 0;

namespace {

void Emit(std::string_view message, int level) {
    // Graver levels have lower numbers. With LogLevel 1, ERROR (0) and WARNING (1) are printed,
    // while INFO (2) and DEBUG (3) are not.
    if (Logger::Enable && Logger::LogLevel >= level) {
        const std::string line = std::string(Logger::kPrefix) + std::string(message);
        if (level <= Logger::WARNING) {
            engine::Debug::LogWarning(line);
        } else {
            engine::Debug::Log(line);
        }
    }
    // A copy: the hook may clear or replace itself.
    if (const Logger::Hook hook = Logger::HandleLog) {
        // Stands outside the gate above, so the hook gets messages the console does not show, and
        // gets them without the prefix. The stack trace is taken only when a hook is set.
        hook(std::string(message), engine::StackTraceUtility::Current(), level);
    }
}

}  // namespace

void Logger::Log(std::string_view message) { Emit(message, DEBUG); }
void Logger::LogInfo(std::string_view message) { Emit(message, INFO); }
void Logger::LogWarning(std::string_view message) { Emit(message, WARNING); }
void Logger::LogError(std::string_view message) { Emit(message, ERROR); }

void Logger::ResetForTesting() {
    HandleLog = nullptr;
    Enable = true;
    LogLevel = 0;
}

// --- LogWriter ----------------------------------------------------------------------------------

void LogWriter::Add(const Log& log) {
    const engine::CivilTime now = engine::WallClock::NowLocal();
    std::string record = std::to_string(log.level) + "  " + engine::WallClock::FormatDateTimeMs(now) + "\n" +
                         log.message + "\n" + log.stackTrace + "\n";
    Write(record);
}

void LogWriter::Write(const std::string& content) {
    const std::string date = engine::WallClock::FormatDate(engine::WallClock::NowLocal());
    // The path is built anew for each record, so the first record after midnight starts a new file
    // without any rollover step.
    lastPath_ = LocalDirectoryHelper::GetLogFolderPath() + "/log-" + date + ".log";
    // Append mode keeps the day's earlier records, and binary mode keeps "\n" as one byte on every
    // platform. The stream closes on return, so no file stays open between records.
    std::ofstream out(lastPath_, std::ios::binary | std::ios::app);
    if (out) out << content;
}

// --- LogConsole ---------------------------------------------------------------------------------

engine::Color LogConsole::LevelColor(int level) {
    switch (level) {
        case Logger::WARNING: return {1, 0.92f, 0.016f, 1};  // yellow
        case Logger::ERROR: return {1, 0, 0, 1};             // red
        default: return engine::Color::White();
    }
}

void LogConsole::Awake() {
    // Leaves a margin of OFFSET on every side: a 1280 x 720 screen gives a window of 1260 x 700 at
    // (10, 10).
    windowRect_ = {OFFSET, OFFSET, static_cast<float>(engine::Screen::width() - 2 * OFFSET),
                   static_cast<float>(engine::Screen::height() - 2 * OFFSET)};
    logList_.reserve(LOG_MAX_COUNT);
}

void LogConsole::Add(const Log& log) {
    // At the limit the oldest record makes room, so the list stays in order of arrival and never
    // exceeds LOG_MAX_COUNT.
    if (static_cast<int>(logList_.size()) >= LOG_MAX_COUNT) logList_.erase(logList_.begin());
    logList_.push_back(log);
}

void LogConsole::Dispose() {
    logList_.clear();
    selectedLog_.reset();
}

void LogConsole::OnGUI() {
    using engine::GUI;
    using engine::GUILayout;
    // Bound by reference: the sizes below are written into the skin itself, not into a copy.
    auto& skin = GUI::skin();
    skin.button.fontSize = skin.toggle.fontSize = skin.label.fontSize = FONT_SIZE;
    skin.verticalScrollbar.fixedWidth = skin.verticalScrollbarThumb.fixedWidth = 30;
    if (!visible_) {
        if (GUILayout::Button("显示Tessaly LogGUI")) visible_ = true;
        return;
    }
    // The returned rectangle is kept and passed in again at the next call, so a change to it
    // carries over.
    windowRect_ = GUILayout::Window(
        0, windowRect_,
        [this](int) {
            // A copy of the style, so the left alignment applies to the log rows and not to the
            // buttons further down.
            engine::GUIStyle left = GUI::skin().button;
            left.alignment = engine::TextAnchor::MiddleLeft;
            logListScrollPosition_ = GUILayout::BeginScrollView(logListScrollPosition_);
            for (const Log& log : logList_) {
                // A record whose level is none of the four is never listed.
                const bool shown = (log.level == Logger::DEBUG && showDebug_) || (log.level == Logger::INFO && showInfo_) ||
                                   (log.level == Logger::WARNING && showWarning_) ||
                                   (log.level == Logger::ERROR && showError_);
                if (!shown) continue;
                GUI::contentColor = LevelColor(log.level);
                // Without a line break find gives npos, and substr then takes the whole message.
                const std::string firstLine = log.message.substr(0, log.message.find('\n'));
                // Stores a copy, so the details stay on display after the record has been pushed
                // out of the list.
                if (GUILayout::Button(firstLine, left)) selectedLog_ = log;
            }
            // The content colour is global to the GUI; without this the controls drawn next would
            // take the colour of the last row.
            GUI::contentColor = engine::Color::White();
            GUILayout::EndScrollView();

            selectedScrollPosition_ = GUILayout::BeginScrollView(selectedScrollPosition_, {GUILayout::Height(200)});
            if (selectedLog_) {
                GUI::contentColor = LevelColor(selectedLog_->level);
                GUILayout::Label(selectedLog_->message + "\n" + selectedLog_->stackTrace);
            }
            GUI::contentColor = engine::Color::White();
            GUILayout::EndScrollView();

            GUILayout::BeginHorizontal();
            GUILayout::FlexibleSpace();
            GUILayout::Label("Log选项：");
            showDebug_ = GUILayout::Toggle(showDebug_, "显示Debug");
            showInfo_ = GUILayout::Toggle(showInfo_, "显示Info");
            showWarning_ = GUILayout::Toggle(showWarning_, "显示警告");
            showError_ = GUILayout::Toggle(showError_, "显示错误");
            // Deletes files on disk and leaves the records in this window alone; the next button
            // does the reverse.
            if (GUILayout::Button("清空缓存")) LocalDirectoryHelper::Clean();
            if (GUILayout::Button("清空所有Log")) {
                logList_.clear();
                selectedLog_.reset();
            }
            // The button comes first in the condition because the call also draws it. Testing
            // selectedLog_ first would make it vanish while nothing is selected.
            if (GUILayout::Button("复制Log到剪贴板") && selectedLog_) {
                engine::GUIUtility::SetSystemCopyBuffer(std::to_string(selectedLog_->level) + "\n" +
                                                        selectedLog_->message + "\n" + selectedLog_->stackTrace);
            }
            if (GUILayout::Button("关闭LogGUI")) visible_ = false;
            GUILayout::FlexibleSpace();
            GUILayout::EndHorizontal();
        },
        "Console");
}

// --- LogHook ------------------------------------------------------------------------------------

std::function<bool(std::string_view)> LogHook::FunctionSwitch;

ILogRecorder* LogHook::Recorder::Get() const {
    if (owned) return owned.get();
    // Casts across from the component to its recorder interface. A destroyed component reads as
    // null, the cast of null is null, and callers must test for that.
    return dynamic_cast<ILogRecorder*>(component.Get());
}

void LogHook::Awake() {
    ReadSettings();
    // Outside the product environment recording starts here already, so messages logged before the
    // first Update reach the file.
    if (!TessalySettings::IsProductEnvironment) {
        InitHandLog();
        AddLogWriter();
    }
}

void LogHook::Update() {
    const bool windowsEditor = engine::Application::platform() == engine::RuntimePlatform::WindowsEditor;
    const bool wanted = windowsEditor || !TessalySettings::IsProductEnvironment || TessalySettings::IsDebug ||
                        localLogSetting_;
    if (Logger::Enable && wanted) {
        InitHandLog();
        // Runs every frame, but each add step has its own flag and so adds its recorder at most
        // once.
        AddLogWriter();
        AddLogConsole();
        AddErrorPanel();
    } else {
        Logger::HandleLog = nullptr;
    }
}

void LogHook::ReadSettings() {
    // Every failure leaves local logging off.
    try {
        std::ifstream in(LocalDirectoryHelper::GetSettingsFolderPath() + "/settings.txt", std::ios::binary);
        if (!in) return;
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and so leaves the setting false. The value must be the string: {"log":"1"} turns
        // it on, {"log":1} does not.
        const auto json = nlohmann::json::parse(in, nullptr, false);
        localLogSetting_ = json.is_object() && json.contains("log") && json["log"].is_string() &&
                           json["log"].get<std::string>() == "1";
    } catch (const std::exception&) {
        localLogSetting_ = false;
    }
}

void LogHook::InitHandLog() {
    if (isHandLogInit_) return;
    isHandLogInit_ = true;
    // The hook is static and can outlive this component, so it holds a handle to check at each
    // call instead of a bare pointer.
    engine::Ref<LogHook> self(this);
    Logger::HandleLog = [self](const std::string& message, const std::string& stackTrace, int level) {
        if (LogHook* hook = self.Get()) hook->HandleLog(message, stackTrace, level);
    };
}

void LogHook::AddLogWriter() {
    if (isWriterAdded_) return;
    isWriterAdded_ = true;
    recorderList_.push_back({std::make_shared<LogWriter>(), {}});
}

void LogHook::AddLogConsole() {
    // The flag is set only after all conditions hold, so Update keeps trying until debug mode and
    // the switch are on. FunctionSwitch is tested before the call because calling an empty
    // std::function throws.
    if (isConsoleAdded_ || !TessalySettings::IsDebug || !FunctionSwitch || !FunctionSwitch("console")) return;
    isConsoleAdded_ = true;
    recorderList_.push_back({nullptr, engine::Ref<engine::Component>(sceneObject().AddComponent<LogConsole>())});
}

void LogHook::AddErrorPanel() {
    if (isErrorAdded_ || !TessalySettings::IsDebug || !FunctionSwitch || !FunctionSwitch("errorPanel")) return;
    isErrorAdded_ = true;
    recorderList_.push_back({nullptr, engine::Ref<engine::Component>(sceneObject().AddComponent<ShowErrorPanel>())});
}

// Runs inside the logging call itself. A recorder that logged from every Add would come back here
// through the hook without end.
void LogHook::HandleLog(const std::string& message, const std::string& stackTrace, int level) {
    const Log log{message, stackTrace, level};
    for (const Recorder& r : recorderList_) {
        if (ILogRecorder* recorder = r.Get()) recorder->Add(log);
    }
}

}  // namespace com::quorrel::tessaly
