// The engine's console log. Every entry is printed to the console (Log to stdout, the other types
// to stderr) and raised once, on the logging thread, to the application's log-message handlers
// (Application::AddLogHandler). Safe from any thread.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// "Error", "Assert", "Warning", "Log", "Exception".
const char* ToString(LogType type);

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    // Message of an exception: its text; a stack trace when the caller has one (a script error).
    static void LogException(const std::exception& e);
    static void LogException(std::string_view message, std::string_view stackTrace = {});
    static void LogAssertion(std::string_view message);
    // Any type, with an explicit stack trace.
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // Console printing on or off (the log-message handlers are raised either way).
    static void SetConsoleEnabled(bool enabled);
};

}  // namespace engine
