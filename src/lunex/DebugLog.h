// The binding runtime's own debug log. Information level and above are on by default and go to the
// console (information to stdout, warnings and errors to stderr); the host can lower or raise the
// level and replace the sink, for example to route the lines to the engine's console.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// Registers the debug-log library "DebugLog" (Log, LogWarning, LogError; each joins its arguments'
// text forms with tabs) into the module that is open on the state.
struct DebugLogWrap {
    static void Register(LuaState& state);
};

}  // namespace lunex
