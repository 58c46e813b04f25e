/*
 * Sends error reports from the game to a Java class, and hooks the engine's log and its
 * unhandled-exception event to find them. A log entry or a report given as text passes through
 * Handle, which filters it and has ParseMessage split it, and then through Report, which tidies
 * the stack trace and posts it; exception records and script errors take shorter ways. CallAgent
 * is the one door to Java and holds the state's mutex while it runs. Channel, version, user and
 * delay are only stored until InitWithAppId reads them, so they have to be set first.
 */
#include "platform/OmrinAgent.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include "engine/Application.h"
#include "engine/ServiceLoop.h"
#include "lunex/DebugLog.h"

namespace Framework {

namespace {

const char* SeverityName(LogSeverity s) {
    switch (s) {
        case LogSeverity::Log: return "Log";
        case LogSeverity::LogDebug: return "LogDebug";
        case LogSeverity::LogInfo: return "LogInfo";
        case LogSeverity::LogWarning: return "LogWarning";
        case LogSeverity::LogAssert: return "LogAssert";
        case LogSeverity::LogError: return "LogError";
        case LogSeverity::LogException: return "LogException";
    }
    // Reached only by a value outside the enum, which then reads as Log.
    return "Log";
}

// "{0}"-style formatting: "{n}" takes args[n], "{{" and "}}" stand for braces.
std::string Format(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    // Works in one pass from the left, so inserted arguments are not scanned again and braces
    // inside them stay as they are.
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
        } else if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
        } else if (c == '{') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            bool digits = false;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
                index = index * 10 + static_cast<std::size_t>(format[j] - '0');
                digits = true;
                // Stops a long run of digits before the index can overflow. The character at j is
                // then still a digit and not '}', so the check below throws.
                if (index > 1000000) break;
                ++j;
            }
            if (!digits || j >= format.size() || format[j] != '}' || index >= args.size()) {
                throw std::invalid_argument("the format \"" + std::string(format) + "\" does not match its arguments");
            }
            out += args[index];
            // Leaves i on the closing brace, which the loop's own step then passes: for "{0}!" i
            // goes from 0 to 2, and the next character read is '!'.
            i = j;
        } else if (c == '}') {
            throw std::invalid_argument("the format \"" + std::string(format) + "\" has a lone '}'");
        } else {
            out += c;
        }
    }
    return out;
}

// An empty text or one of nothing but blanks gives an empty string; without the early return,
// substr would throw on the position npos.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

// Changes the text byte by byte and keeps its length, so a position found in the result also fits
// the original string; RewriteTrace relies on this. The unsigned char parameter keeps bytes above
// 127 from reaching tolower as negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// What the agent keeps besides its atomic flags; the main thread and the exception hook share
// only the Java handle, under this lock.
struct AgentState {
    std::mutex mutex;
    std::optional<sdk::JavaClass> agentClass;
    // This flag and the next mark values that Java has already received, so CallAgent sends each
    // of them once.
    bool hasSetGameType = false;
    bool configCrashReporterPackage = false;
    std::string crashReporterPackage = OmrinAgent::kBasePackage;
    int crashReporterType = 1;
    std::optional<std::string> configChannel, configVersion, configUser;
    std::int64_t configDelayTime = 0;
    OmrinAgent::LogCallbackDelegate logCallbacks;
    OmrinAgent::ExtrasHandler extrasHandler;
    bool hooksInstalled = false;
    engine::Application::HandlerId logHook = 0;
    engine::UnhandledException::HandlerId exceptionHook = 0;
    // The thread that installed the hooks; OnLogMessage hands entries from other threads over to
    // the service loop.
    std::thread::id mainThread;
    std::function<void(const std::string&)> debugSink;
};

// The state is built on first use, so it is ready even for a call made during static
// initialization.
AgentState& A() {
    static AgentState state;
    return state;
}

}  // namespace

// --- the Java agent -------------------------------------------------------------------------

void OmrinAgent::CallAgent(const std::function<void(const sdk::JavaClass&)>& call) {
    // The mutex is not recursive and stays locked while the callable runs. A callable that used
    // CallAgent, or DebugLog with debug mode on, would lock it a second time, so debug lines
    // belong before or after the call.
    try {
        std::lock_guard lock(A().mutex);
        AgentState& a = A();
        if (!a.agentClass) a.agentClass.emplace(GAME_AGENT_CLASS);
        // The two preliminary calls come before the caller's own. Each flag is set only after its
        // call has returned, so a call that throws is tried again on the next use, and the
        // caller's own call is skipped this time.
        if (!a.hasSetGameType) {
            a.agentClass->CallStaticVoid("setGameType", {std::int32_t{GAME_TYPE_VANTOR}});
            a.hasSetGameType = true;
        }
        if (!a.configCrashReporterPackage) {
            a.agentClass->CallStaticVoid("setSdkPackageName", {a.crashReporterPackage});
            a.configCrashReporterPackage = true;
        }
        call(*a.agentClass);
    } catch (...) {
        // The Java side's failures are not the game's: dropped without a message.
    }
}

// --- set-up ---------------------------------------------------------------------------------

void OmrinAgent::InitWithAppId(std::string_view appId) {
    if (initialized_) {
        DebugLog(std::nullopt, "OmrinAgent has already been initialized.");
        return;
    }
    // An empty id changes nothing, and the agent can still be initialized later.
    if (appId.empty()) return;
    // Turns true only when the Java call came back without an exception. CallAgent gives no sign
    // of a failure, so this is how the outcome is learned; after a failure initialized_ stays
    // false and a later call may try again.
    bool ok = false;
    const std::string id(appId);
    CallAgent([&](const sdk::JavaClass& c) {
        // CallAgent already holds the lock here, so the state is read without taking it.
        const AgentState& a = A();
        // An unset value goes to Java as null, which keeps it distinct from an empty string.
        auto text = [](const std::optional<std::string>& s) -> sdk::JavaArg {
            if (s) return *s;
            return nullptr;
        };
        c.CallStaticVoid("initCrashReport", {id, text(a.configChannel), text(a.configVersion), text(a.configUser),
                                             std::int64_t{a.configDelayTime}});
        ok = true;
    });
    if (ok) initialized_ = true;
    DebugLog(std::nullopt, "Initialized with app id: {0}", {id});
    // The hooks go in even when the Java call failed. Until initialized_ is set they serve the
    // registered log callbacks and post no reports.
    InstallHooks();
}

// Installs the same hooks as InitWithAppId, but passes no app id to Java. A later InitWithAppId
// finds them in place and does not add them again.
void OmrinAgent::EnableExceptionHandler() {
    if (initialized_) {
        DebugLog(std::nullopt, "OmrinAgent has already been initialized.");
        return;
    }
    DebugLog(std::nullopt,
             "Only enable the exception handler, please make sure you has initialized the sdk in the native code in "
             "associated Android or iOS project.");
    InstallHooks();
}

void OmrinAgent::InstallHooks() {
    try {
        {
            // The lock ends with this inner block, because DebugLog and CallAgent below take the
            // same mutex.
            std::lock_guard lock(A().mutex);
            AgentState& a = A();
            // Once for the run: installing again would report every entry twice.
            if (a.hooksInstalled) return;
            a.hooksInstalled = true;
            // Recorded before the handlers are added, since OnLogMessage compares its thread with
            // this value from the first entry on. It has to be the thread on which the service
            // loop runs its posts, or an entry would be posted over and over.
            a.mainThread = std::this_thread::get_id();
            a.logHook = engine::Application::AddLogHandler(&OnLogMessage);
            a.exceptionHook = engine::UnhandledException::Add(&OnUncaughtException);
        }
        DebugLog(std::nullopt, "Register the log callback in Vantor {0}", {engine::EngineVersion()});
        CallAgent([](const sdk::JavaClass& c) {
            c.CallStaticVoid("setSdkConfig", {std::string("VantorVersion"), engine::EngineVersion()});
        });
    } catch (...) {
    }
}

// The package name goes to Java once, with the first CallAgent. This therefore has to run before
// anything that reaches Java, ConfigDebugMode and InitWithAppId included; a later change is stored
// but not sent.
void OmrinAgent::ConfigCrashReporter(int type, int /*logLevel*/) {
    std::lock_guard lock(A().mutex);
    A().crashReporterType = type;
    if (type == 2) A().crashReporterPackage = kMobileSdkPackage;
}

// Needs no earlier initialization, as CallAgent sets up the Java class on demand.
void OmrinAgent::ConfigDebugMode(bool enable) {
    debugMode_ = enable;
    CallAgent([enable](const sdk::JavaClass& c) { c.CallStaticVoid("setLogEnable", {enable}); });
    DebugLog(std::nullopt, "{0} the log message print to console", {enable ? "Enable" : "Disable"});
}

// InitWithAppId is the one place that passes these values on, so a change after a successful
// initialization does not reach Java. The debug line comes first, before the strings are moved
// away and before the lock that DebugLine takes itself.
void OmrinAgent::ConfigDefault(std::optional<std::string> channel, std::optional<std::string> version,
                               std::optional<std::string> user, std::int64_t delay) {
    DebugLog(std::nullopt, "Config default channel:{0}, version:{1}, user:{2}, delay:{3}",
             {channel.value_or(""), version.value_or(""), user.value_or(""), std::to_string(delay)});
    std::lock_guard lock(A().mutex);
    A().configChannel = std::move(channel);
    A().configVersion = std::move(version);
    A().configUser = std::move(user);
    A().configDelayTime = delay;
}

// The combined delegate replaces the stored one. A dispatch already under way in OnLogMessage
// works on its own copy and does not see the new handler until the next entry.
void OmrinAgent::RegisterLogCallback(const LogCallbackDelegate& handler) {
    if (!handler) return;
    DebugLog(std::nullopt, "Add log callback handler: {0}", {handler.RuntimeType()->FullName()});
    std::lock_guard lock(A().mutex);
    A().logCallbacks = LogCallbackDelegate::Cast(lunex::DelegateBase::Combine(A().logCallbacks, handler));
}

void OmrinAgent::UnregisterLogCallback(const LogCallbackDelegate& handler) {
    if (!handler) return;
    DebugLog(std::nullopt, "Remove log callback handler");
    std::lock_guard lock(A().mutex);
    A().logCallbacks = LogCallbackDelegate::Cast(lunex::DelegateBase::Remove(A().logCallbacks, handler));
}

void OmrinAgent::SetLogCallbackExtrasHandler(ExtrasHandler handler) {
    if (!handler) return;
    DebugLog(std::nullopt, "Add log callback extra data handler : {0}", {"handler"});
    std::lock_guard lock(A().mutex);
    A().extrasHandler = std::move(handler);
}

// --- reports --------------------------------------------------------------------------------

void OmrinAgent::ReportException(const engine::ExceptionRecord& e, std::string_view message) {
    DebugLog(std::nullopt, "Report exception: {0}\n------------\n{1}\n------------", {std::string(message), e.ToString()});
    // Report does not test initialized_ itself, so this path, which goes round Handle, has to.
    if (!initialized_) return;
    std::string reason = e.message;
    // With the record's message "load failed" and the extra text "level 3", the reason becomes
    // "load failed", a line break and "***level 3".
    if (!message.empty()) reason += "\n***" + std::string(message);
    // A record without frames yields an empty trace, for which Report takes the current stack.
    Report(false, e.Name(), reason, FrameLines(e), TYPE_V3D_EXCEPTION);
}

void OmrinAgent::ReportException(std::string_view name, std::string_view message, std::string_view stackTrace) {
    ReportException(name, message, stackTrace, TYPE_V3D_EXCEPTION);
}

// Passes false for uncaught, so the level threshold does not apply and the report never asks for a
// quit.
void OmrinAgent::ReportException(std::string_view name, std::string_view message, std::string_view stackTrace, int errorType) {
    DebugLog(std::nullopt, "Report exception: {0} {1} \n{2}", {std::string(name), std::string(message), std::string(stackTrace)});
    Handle(LogSeverity::LogException, std::string(name), std::string(message), std::string(stackTrace), false, errorType);
}

// Posts straight to Java, past Handle and Report: the message is not parsed, the trace is not
// rewritten, the quit flag is the caller's, and uncaughtAutoReportOnce_ stays as it is.
void OmrinAgent::ReportLuaError(std::string_view name, std::string_view message, std::string_view stackTrace, bool quitProgram) {
    if (!initialized_) return;
    DebugLog(std::nullopt, "Report exception: {0} {1} \n{2}", {std::string(name), std::string(message), std::string(stackTrace)});
    const std::string n(name), m(message), t(stackTrace);
    CallAgent([&](const sdk::JavaClass& c) {
        c.CallStaticVoid("postException", {std::int32_t{TYPE_LUA_ERROR}, n, m, t, quitProgram});
    });
}

// A call before initialization is dropped and not kept for later, so the id has to be set again
// afterwards. SetScene and AddSceneData behave the same way.
void OmrinAgent::SetUserId(std::string_view userId) {
    if (!initialized_) return;
    DebugLog(std::nullopt, "Set user id: {0}", {std::string(userId)});
    const std::string id(userId);
    CallAgent([&](const sdk::JavaClass& c) { c.CallStaticVoid("setUserId", {id}); });
}

void OmrinAgent::SetScene(int sceneId) {
    if (!initialized_) return;
    DebugLog(std::nullopt, "Set scene: {0}", {std::to_string(sceneId)});
    CallAgent([&](const sdk::JavaClass& c) { c.CallStaticVoid("setUserSceneTag", {std::int32_t{sceneId}}); });
}

void OmrinAgent::AddSceneData(std::string_view key, std::string_view value) {
    if (!initialized_) return;
    DebugLog(std::nullopt, "Add scene data: [{0}, {1}]", {std::string(key), std::string(value)});
    const std::string k(key), v(value);
    CallAgent([&](const sdk::JavaClass& c) { c.CallStaticVoid("putUserData", {k, v}); });
}

// With debug mode off nothing is formatted, so a format that does not fit its arguments throws
// only while debugging is on.
void OmrinAgent::DebugLog(std::optional<std::string> tag, std::string_view format, const std::vector<std::string>& args) {
    if (!debugMode_ || format.empty()) return;
    DebugLine(tag.value_or(""), Format(format, args));
}

void OmrinAgent::DebugLine(const std::string& tag, const std::string& text) {
    if (!debugMode_) return;
    const std::string line = "[OmrinAgent] <Debug> - " + tag + " : " + text;
    // Copied under the lock and called outside it, so that a sink may call back into the agent
    // without locking twice.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(A().mutex);
        sink = A().debugSink;
    }
    if (sink) {
        sink(line);
    } else {
        std::fprintf(stdout, "%s\n", line.c_str());
        // Flushed at once, so the line is not left in the buffer if the process dies soon after.
        std::fflush(stdout);
    }
}

void OmrinAgent::PrintLog(LogSeverity level, std::string_view format, const std::vector<std::string>& args) {
    if (format.empty()) return;
    LogRecord(level, Format(format, args));
}

// The three low levels also go to the debug output, while every level goes to Java, as in
// "<LogError> - text". initialized_ plays no part here, so lines can be sent before InitWithAppId.
void OmrinAgent::LogRecord(LogSeverity level, const std::string& text) {
    if (level == LogSeverity::Log || level == LogSeverity::LogDebug || level == LogSeverity::LogInfo) {
        DebugLine(SeverityName(level), text);
    }
    const std::string line = "<" + std::string(SeverityName(level)) + "> - " + text;
    CallAgent([&](const sdk::JavaClass& c) { c.CallStaticVoid("printLog", {line}); });
}

// --- hooks ----------------------------------------------------------------------------------

void OmrinAgent::OnLogMessage(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
    // Scripts' callbacks and the reports belong to the main thread.
    if (std::this_thread::get_id() != A().mainThread) {
        // The strings are captured by value, since the references may be gone when the posted call
        // runs. There the same method starts again from the top and passes the thread test.
        engine::ServiceLoop::Post([condition, stackTrace, type] { OnLogMessage(condition, stackTrace, type); });
        return;
    }
    // Calling a copy outside the lock lets a callback register or unregister handlers, which take
    // the same mutex.
    LogCallbackDelegate callbacks;
    {
        std::lock_guard lock(A().mutex);
        callbacks = A().logCallbacks;
    }
    // The callbacks come before the checks below, so they hear an entry even when it is not
    // reported. One that throws a standard exception does not keep the entry from being reported.
    if (callbacks) {
        try {
            callbacks(condition, stackTrace, type);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "OmrinAgent: a log callback failed: %s\n", e.what());
        }
    }
    if (!initialized_) return;
    if (condition.find("[OmrinAgent] <Log>") != std::string::npos) return;
    if (type == engine::LogType::Error && condition.find(lunex::ErrorPrint::kMarker) != std::string::npos) return;
    // While a report that asked for a quit has this flag set, further log entries are not
    // reported.
    if (uncaughtAutoReportOnce_) return;
    // Indexed by the number of the engine's log type, so the order has to match that enum: 0 gives
    // LogError and 3 gives LogDebug. A number past the end is dropped by the check below.
    static constexpr LogSeverity kByType[] = {LogSeverity::LogError, LogSeverity::LogAssert, LogSeverity::LogWarning,
                                              LogSeverity::LogDebug, LogSeverity::LogException};
    const auto index = static_cast<std::size_t>(type);
    if (index >= std::size(kByType)) return;
    // The empty name leaves the choice to Handle, and true for uncaught makes the level threshold
    // apply.
    Handle(kByType[index], {}, condition, stackTrace, true, TYPE_V3D_EXCEPTION);
}

void OmrinAgent::OnUncaughtException(const void* /*sender*/, const engine::UnhandledExceptionArgs* args) {
    if (args == nullptr || !args->exceptionObject) return;
    // Only the base exception type itself; derived types reach the agent through the log.
    if (!args->exceptionObject->IsExactly(engine::ExceptionRecord::kBaseType)) return;
    if (!initialized_ || uncaughtAutoReportOnce_) return;
    const engine::ExceptionRecord& e = *args->exceptionObject;
    // The record already carries its type, message and frames, so there is nothing to parse. This
    // way past Handle also means that the level threshold does not apply.
    Report(true, e.Name(), e.message, FrameLines(e), TYPE_V3D_EXCEPTION);
}

// --- the report path ------------------------------------------------------------------------

OmrinAgent::Parsed OmrinAgent::ParseMessage(LogSeverity severity, const std::string& message, const std::string& stackTrace) {
    // The trace starts as the caller's and is only added to. Type and reason stay empty when no
    // pattern fits, and Handle then fills them in.
    Parsed p{{}, {}, stackTrace};
    try {
        if (severity == LogSeverity::LogException && message.find("Exception") != std::string::npos) {
            // "NullReferenceException: no target" gives the type "NullReferenceException" and the
            // reason "no target". The first group takes no blanks, so a text with a blank before
            // its first colon does not match.
            static const std::regex kTyped(R"(^(\S+):\s*([\s\S]*))");
            std::smatch m;
            if (std::regex_search(message, m, kTyped)) {
                p.type = Trim(m[1]);
                p.reason = Trim(m[2]);
            }
        } else if (severity == LogSeverity::LogError && StartsWith(message, "Unhandled Exception:")) {
            static const std::regex kUnhandled(R"(^Unhandled\s+Exception:\s*(\S+):\s*([\s\S]*))");
            std::smatch m;
            if (std::regex_search(message, m, kUnhandled)) {
                std::string name = Trim(m[1]);
                const auto dot = name.rfind('.');
                // Keeps the last part of a dotted name: "System.IO.IOException" becomes
                // "IOException".
                if (dot != std::string::npos && dot >= 1) name = name.substr(dot + 1);
                const std::string detail = Trim(m[2]);
                const auto at = detail.find(" at ");
                // The frames follow the text on the same line, each after " at ". "bad key at A.B
                // () at C.D ()" gives the reason "bad key" and the trace lines "A.B ()" and "C.D
                // ()". The offset of 3 leaves one leading blank, which Trim removes.
                if (at != std::string::npos && at >= 1) {
                    p.reason = detail.substr(0, at);
                    std::string frames = detail.substr(at + 3);
                    ReplaceAll(frames, " at ", "\n");
                    ReplaceAll(frames, "in <filename unknown>:0", "");
                    ReplaceAll(frames, "[0x00000]", "");
                    p.stackTrace = p.stackTrace + "\n" + Trim(frames);
                } else {
                    p.reason = detail;
                }
                p.type = name;
                static constexpr std::string_view kTrace = "stack traceback:";
                const auto tb = detail.find(kTrace);
                // Runs after the split above and overrides its reason. "a.lua:3: boom stack
                // traceback: [C]: in f [C]: in g" gives the reason "a.lua:3: boom " and the trace
                // lines "[C]: in f" and "[C]: in g", because a line break is put before each
                // bracket that follows a blank.
                if (p.type == "LuaScriptException" && detail.find(".lua") != std::string::npos &&
                    tb != std::string::npos && tb >= 1) {
                    p.reason = detail.substr(0, tb);
                    std::string rest = detail.substr(tb + kTrace.size());
                    ReplaceAll(rest, " [", " \n[");
                    p.stackTrace = p.stackTrace + "\n" + Trim(rest);
                }
            }
        }
    } catch (...) {
        // What was found so far stands.
    }
    return p;
}

void OmrinAgent::Handle(LogSeverity severity, std::string name, const std::string& message, std::string stackTrace,
                        bool uncaught, int errorType) {
    if (!initialized_) {
        DebugLog(std::nullopt, "It has not been initialized.");
        return;
    }
    if (severity == LogSeverity::Log) return;
    // The comparison relies on the enumerators rising with severity. With the level at LogError, a
    // warning from the log hook ends here, while explicit reports skip the test.
    if (uncaught && severity < autoReportLogLevel_.load()) {
        DebugLog(std::nullopt, "Not report exception for level {0}", {SeverityName(severity)});
        return;
    }
    Parsed p = ParseMessage(severity, message, stackTrace);
    if (p.reason.empty()) p.reason = message;
    // The caller's name wins, then the parsed type, then a made-up name such as "VantorLogError".
    // Report drops a report without a name, so one is needed here.
    if (name.empty()) name = !p.type.empty() ? p.type : std::string("Vantor") + SeverityName(severity);
    Report(uncaught, name, p.reason, p.stackTrace, errorType);
}

std::optional<std::string> OmrinAgent::RewriteTrace(const std::string& trace) {
    std::string out;
    std::size_t start = 0;
    while (start <= trace.size()) {
        const auto end = trace.find('\n', start);
        const std::string raw = trace.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // After the last line, start moves past size() and ends the loop, so a trace without a
        // final line break keeps its last line.
        start = end == std::string::npos ? trace.size() + 1 : end + 1;
        const std::string line = Trim(raw);
        if (line.empty()) continue;
        if (StartsWith(line, "System.Collections.Generic.") || StartsWith(line, "ShimEnumerator") ||
            StartsWith(line, "Omrin") || line.find("..ctor") != std::string::npos) {
            continue;
        }
        const std::string lower = Lower(line);
        const auto atPos = lower.find("(at");
        const auto assets = lower.find("/assets/");
        std::string kept;
        // "Foo:Bar() (at /build/Assets/A.cs:12)" becomes "Foo.Bar() (at /Assets/A.cs:12)". Only
        // the head has its colons replaced, so the one before the line number survives. The
        // positions come from the lower-case copy, the text from the original.
        if (atPos != std::string::npos && atPos >= 1 && assets != std::string::npos && assets >= 1) {
            std::string head = line.substr(0, atPos);
            ReplaceAll(head, ":", ".");
            kept = head + "(at " + line.substr(assets);
        } else {
            kept = line;
            ReplaceAll(kept, ":", ".");
        }
        out += kept + "\n";
    }
    return out;
}

std::string OmrinAgent::FrameLines(const engine::ExceptionRecord& e) {
    std::string out;
    for (const auto& f : e.frames) {
        std::string line = f.declaringType + "." + f.method;
        if (f.parameters.empty()) {
            line += " () ";
        } else {
            line += " (";
            for (std::size_t i = 0; i < f.parameters.size(); ++i) {
                line += (i ? ", " : "") + f.parameters[i].first + " " + f.parameters[i].second;
            }
            line += ") ";
        }
        if (!f.file.empty() && Lower(f.file) != "unknown") {
            std::string file = f.file;
            std::replace(file.begin(), file.end(), '\\', '/');
            auto cut = file.find("/assets/");
            // The form with a leading slash is tried first, so that a folder such as "myassets/"
            // earlier in the path does not win over a real "/assets/".
            if (cut == std::string::npos) cut = file.find("assets/");
            if (cut != std::string::npos && cut > 0) file = file.substr(cut);
            line += "(at " + file + ":" + std::to_string(f.line) + ")";
        }
        out += line + "\n";
    }
    return out;
}

void OmrinAgent::Report(bool uncaught, const std::string& name, const std::string& reason, std::string stackTrace,
                        int errorType) {
    if (name.empty()) return;
    if (stackTrace.empty()) {
        // Taken when the caller has no trace. This one is used as it comes, since RewriteTrace
        // runs only on a trace that was passed in.
        stackTrace = engine::StackTraceUtility::Current();
        if (stackTrace.empty()) stackTrace = "Empty";
    } else {
        try {
            if (auto rewritten = RewriteTrace(stackTrace)) stackTrace = *rewritten;
        } catch (...) {
            PrintLog(LogSeverity::LogWarning, "{0}", {"Error to parse the stack trace"});
        }
    }
    // Sends the readable text to Java before the report itself. PrintLog goes through a CallAgent
    // of its own, so the lock is free again before the one below.
    PrintLog(LogSeverity::LogError, "ReportException: {0} {1}\n*********\n{2}\n*********", {name, reason, stackTrace});
    const bool quit = uncaught && autoQuit_;
    // Written before Java is called, so the hooks already hold back while the report is on its
    // way. A report that does not quit writes false.
    uncaughtAutoReportOnce_ = quit;
    CallAgent([&](const sdk::JavaClass& c) {
        c.CallStaticVoid("postException", {std::int32_t{errorType}, name, reason, stackTrace, quit});
    });
}

// --- tests ----------------------------------------------------------------------------------

void OmrinAgent::SetDebugSinkForTesting(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(A().mutex);
    A().debugSink = std::move(sink);
}

void OmrinAgent::ResetForTesting() {
    std::lock_guard lock(A().mutex);
    AgentState& a = A();
    // The handler ids have a meaning only after an installation. With this flag and the two sent
    // flags cleared below, the next use installs the hooks and sends game type and package again.
    if (a.hooksInstalled) {
        engine::Application::RemoveLogHandler(a.logHook);
        engine::UnhandledException::Remove(a.exceptionHook);
    }
    a.agentClass.reset();
    a.hasSetGameType = false;
    a.configCrashReporterPackage = false;
    a.crashReporterPackage = kBasePackage;
    a.crashReporterType = 1;
    a.configChannel = a.configVersion = a.configUser = std::nullopt;
    a.configDelayTime = 0;
    a.logCallbacks = nullptr;
    a.extrasHandler = nullptr;
    a.hooksInstalled = false;
    a.debugSink = nullptr;
    initialized_ = false;
    autoQuit_ = false;
    uncaughtAutoReportOnce_ = false;
    autoReportLogLevel_ = LogSeverity::LogError;
    debugMode_ = false;
}

// --- the bridge -----------------------------------------------------------------------------

void OmrinBridge::ReportLuaError(const std::optional<std::string>& luaStacktrace) {
    if (!luaStacktrace || !OmrinAgent::IsInitialized()) return;
    const std::string& text = *luaStacktrace;
    std::string message;
    std::string stack = text;
    const auto nl = text.find('\n');
    // "a.lua:3: boom" followed by a traceback gives the first line as message and the rest as
    // stack. Without a line break, or with one at the very start, the message stays empty and the
    // stack is the whole text; if nothing follows the break, the stack is also the whole text.
    if (nl != std::string::npos && nl > 0) {
        message = text.substr(0, nl);
        if (nl + 1 < text.size()) stack = text.substr(nl + 1);
    }
    OmrinAgent::ReportLuaError("LuaError", message, stack, false);
}

}  // namespace Framework
