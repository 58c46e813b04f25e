/*
 * Passes resource log lines to the engine's debug log; one atomic flag mutes info and resource
 * lines, while warnings and errors ignore it.
 */
#include "resources/ResLog.h"

#include <atomic>

#include "engine/Debug.h"

namespace Framework::reslog {

namespace {
std::atomic<bool> g_enableLog{true};
}

// Relaxed order is enough, because the flag publishes no other data.
bool enableLog() { return g_enableLog.load(std::memory_order_relaxed); }
void SetEnableLog(bool enabled) { g_enableLog.store(enabled, std::memory_order_relaxed); }

void Log(std::string_view msg) {
    if (enableLog()) engine::Debug::Log(msg);
}

void LogWarn(std::string_view msg) { engine::Debug::LogWarning(msg); }

void LogError(std::string_view msg) { engine::Debug::LogError(msg); }

void LogResource(std::string_view msg) {
    if (enableLog()) engine::Debug::Log(msg);
}

}  // namespace Framework::reslog
