// The binding runtime's own debug log. Information level and above are on by default and go to the
// console (information to stdout, warnings and errors to stderr); the host can lower or raise the
// level and replace the sink, for example to route the lines to the engine's console.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct lua_State;

namespace lunex {

class LuaState;

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

class DebugLog {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Log(std::string_view message) { Write(LogLevel::Info, message); }
    static void LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void LogError(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Lines below this level are dropped. Info by default.
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    // Replaces where lines go; an empty sink restores the console.
    static void SetSink(Sink sink);
};

// The state's error printer, the global "nprintError": joins its arguments' text forms with tabs,
// marks the script traceback ("stack traceback:" becomes "AUTL stack traceback:", so a crash
// reporter watching the engine's error log knows it is reported already), writes the text to the
// engine's error log and hands it to the report hook, when one is set. Every state has it.
class ErrorPrint {
public:
    static constexpr const char* kGlobalName = "nprintError";
    static constexpr const char* kMarker = "AUTL stack traceback:";
    using ReportHook = std::function<void(const std::string& text)>;
    static void SetReportHook(ReportHook hook);
    // The text as nprintError logs and reports it.
    static std::string Mark(std::string text);
    static void Print(const std::string& text);
};

namespace detail {
// Sets the state's "nprintError" global (every new state does this).
void InstallErrorPrint(lua_State* L);
}  // namespace detail

// Registers the debug-log library "DebugLog" (Log, LogWarning, LogError; each joins its arguments'
// text forms with tabs) into the module that is open on the state.
struct DebugLogWrap {
    static void Register(LuaState& state);
};

}  // namespace lunex
