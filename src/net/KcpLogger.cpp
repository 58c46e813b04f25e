/*
 * Filters log lines by level and switches, formats them and passes them to one replaceable sink.
 * The byte and opcode overloads of Log end in the text overload, which applies the filter;
 * LogError goes to the sink directly. The sink and the set of ignored opcodes each have their own
 * mutex.
 */
#include "net/KcpLogger.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_set>

#include "core/CLogger.h"

namespace Framework {

namespace {

// Written by the settings, read from every thread: atomics, so readers need no lock.
std::atomic<KcpLogger::Level> g_level{KcpLogger::Level::Info};
std::atomic<bool> g_generalLog{true};

std::mutex g_ignoreLock;
std::unordered_set<int> g_ignoreLogCmds;

// The client log: information lines keep their colour tag, errors go to the error level.
void ClientSink(KcpLogger::Severity severity, const std::string& text, const std::string& color) {
    if (severity == KcpLogger::Severity::Error) {
        CLogger::LogError(text);
    } else {
        CLogger::Log(text, color);
    }
}

std::mutex g_sinkLock;
// A function-local static is built on first use, so logging works even during static
// initialisation. Callers hold g_sinkLock.
KcpLogger::Sink& SinkSlot() {
    static KcpLogger::Sink sink = ClientSink;
    return sink;
}

void Emit(KcpLogger::Severity severity, const std::string& text, const std::string& color) {
    // Held during the sink call, so sink calls never overlap; a sink must not log through this
    // class or call SetSink, as the mutex is not recursive.
    std::lock_guard lock(g_sinkLock);
    SinkSlot()(severity, text, color);
}

}  // namespace

void KcpLogger::SetSink(Sink sink) {
    std::lock_guard lock(g_sinkLock);
    SinkSlot() = sink ? std::move(sink) : Sink(ClientSink);
}

void KcpLogger::SetGeneralLogEnabled(bool enabled) { g_generalLog.store(enabled, std::memory_order_relaxed); }
bool KcpLogger::GeneralLogEnabled() {
    return g_generalLog.load(std::memory_order_relaxed) && CLogger::enableLog.load(std::memory_order_relaxed);
}

void KcpLogger::SetLevel(Level level) { g_level.store(level, std::memory_order_relaxed); }
KcpLogger::Level KcpLogger::GetLevel() { return g_level.load(std::memory_order_relaxed); }

bool KcpLogger::IsLogEnabled(Level level) {
    Level current = GetLevel();
    // At Statistics (2), Info (1) passes and Verbose (3) does not. The first test keeps Disable
    // silent even for a line logged at level Disable, where 0 >= 0 would hold.
    return static_cast<int>(current) >= 1 && GeneralLogEnabled() && static_cast<int>(current) >= static_cast<int>(level);
}

const char* KcpLogger::ColorOf(Level level) {
    switch (level) {
        case Level::Info: return "#FFC0CB";
        case Level::Statistics: return "#74ABE0";
        case Level::Verbose: return "#F3DBA9";
        default: return "";
    }
}

std::string KcpLogger::FormatLine(const std::string& tag, const std::string& content,
                                  std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // Times before the epoch leave a negative remainder: -250 becomes 750.
    if (millis < 0) millis += 1000;
    std::tm local{};
    // localtime_r fills the caller's struct, so threads can format lines at the same time.
    localtime_r(&seconds, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d %03d]", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    std::string line;
    line.reserve(std::char_traits<char>::length(stamp) + tag.size() + content.size() + 3);
    line += stamp;
    line += '[';
    line += tag;
    line += "] ";
    line += content;
    return line;
}

void KcpLogger::Log(const std::string& tag, const std::string& content, Level level) {
    if (!IsLogEnabled(level)) return;
    Emit(Severity::Info, FormatLine(tag, content, std::chrono::system_clock::now()), ColorOf(level));
}

std::string KcpLogger::BytesText(std::span<const std::uint8_t> data) {
    std::string text;
    // Four characters is the most a byte needs, as in "255 ".
    text.reserve(data.size() * 4);
    for (std::uint8_t b : data) {
        text += std::to_string(b);
        text += ' ';
    }
    return text;
}

void KcpLogger::Log(const std::string& tag, std::span<const std::uint8_t> data, Level level) {
    // Tested here as well as in the text overload, to avoid building the text for a disabled
    // level.
    if (!IsLogEnabled(level)) return;
    Log(tag, BytesText(data), level);
}

void KcpLogger::Log(int extId, int cmd, const std::string& tag, const std::string& content, Level level) {
    if (IsIgnoreLog(extId, cmd)) return;
    Log(tag, content, level);
}

// Neither the level nor the general switch is consulted, so errors reach the sink even at Disable.
void KcpLogger::LogError(const std::string& content) { Emit(Severity::Error, content, ""); }

// Packs the low 16 bits of extId, sign-extended, above the low byte of cmd. (1, 5) gives 256 + 5 =
// 261, and (-1, 5) gives 0xFFFFFF05, which is -251. Values of cmd that differ by 256 share an
// opcode.
int KcpLogger::GetOpCode(int extId, int cmd) {
    auto ext = static_cast<std::int16_t>(extId);
    return static_cast<int>((static_cast<std::uint32_t>(static_cast<std::int32_t>(ext)) << 8) |
                            static_cast<std::uint8_t>(cmd));
}

void KcpLogger::IgnoreLog(int extId, int cmd) {
    std::lock_guard lock(g_ignoreLock);
    g_ignoreLogCmds.insert(GetOpCode(extId, cmd));
}

bool KcpLogger::IsIgnoreLog(int extId, int cmd) { return IsIgnoreLog(GetOpCode(extId, cmd)); }

bool KcpLogger::IsIgnoreLog(int opCode) {
    std::lock_guard lock(g_ignoreLock);
    return g_ignoreLogCmds.count(opCode) != 0;
}

}  // namespace Framework
