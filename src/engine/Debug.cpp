/*
 * Sends each log entry two ways: first to the console, then to the log hub, which gets it even
 * while printing is off. The short Log functions just choose the type and go through Write. The
 * console mutex is released before the hub is raised, so a log handler that logs again does not
 * deadlock on it.
 */
#include "engine/Debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/LogHub.h"

namespace engine {

namespace {
std::atomic<bool> consoleEnabled{true};
std::mutex consoleMutex;

void Print(LogType type, std::string_view message, std::string_view stackTrace) {
    // Relaxed order is enough: the flag guards no other data.
    if (!consoleEnabled.load(std::memory_order_relaxed)) return;
    FILE* out = type == LogType::Log ? stdout : stderr;
    // One lock over message, newline and trace keeps entries of different threads from mixing.
    std::lock_guard lock(consoleMutex);
    std::fwrite(message.data(), 1, message.size(), out);
    std::fputc('\n', out);
    if (!stackTrace.empty()) {
        std::fwrite(stackTrace.data(), 1, stackTrace.size(), out);
        // A trace ending in '\n' gets no second one, so no blank line follows it.
        if (stackTrace.back() != '\n') std::fputc('\n', out);
    }
    std::fflush(out);
}
}  // namespace

const char* ToString(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    Print(type, message, stackTrace);
    detail::LogHub::Raise(message, stackTrace, type);
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }
void Debug::LogAssertion(std::string_view message) { Write(LogType::Assert, message); }
void Debug::LogException(const std::exception& e) { Write(LogType::Exception, e.what()); }
void Debug::LogException(std::string_view message, std::string_view stackTrace) {
    Write(LogType::Exception, message, stackTrace);
}

void Debug::SetConsoleEnabled(bool enabled) { consoleEnabled.store(enabled, std::memory_order_relaxed); }

}  // namespace engine
