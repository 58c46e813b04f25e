// Static log front of the KCP path: filters by a KCP log level and the general log switch,
// stamps each line with the local time and a tag, colours it by level and hands it to the
// client logger.
//
// The client logger is reached through one seam, the sink below; it defaults to standard error
// and is pointed at the client logger once that exists. The general log switch is read through
// the same seam.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Framework {

class KcpLogger {
public:
    enum class Level { Disable = 0, Info = 1, Statistics = 2, Verbose = 3 };

    // --- seam to the client logger
    // Info: an information line with an optional colour; Error: an error line (no colour).
    enum class Severity { Info, Error };
    using Sink = std::function<void(Severity severity, const std::string& text, const std::string& color)>;
    // Replaces the sink; an empty function restores the default sink, the client log (CLogger).
    static void SetSink(Sink sink);
    // The general log switch (set by default); nothing is written at any level while it or
    // CLogger::enableLog is off.
    static void SetGeneralLogEnabled(bool enabled);
    static bool GeneralLogEnabled();

    // --- the log front
    static void SetLevel(Level level);
    static Level GetLevel();
    static bool IsLogEnabled(Level level);
    static void Log(const std::string& tag, const std::string& content, Level level);
    // Content = every byte as an unsigned decimal followed by one space, built only when the
    // level is enabled.
    static void Log(const std::string& tag, std::span<const std::uint8_t> data, Level level);
    // Nothing when the opcode of (extId, cmd) is ignored.
    static void Log(int extId, int cmd, const std::string& tag, const std::string& content, Level level);
    static void LogError(const std::string& content);

    static int GetOpCode(int extId, int cmd);
    static void IgnoreLog(int extId, int cmd);
    static bool IsIgnoreLog(int extId, int cmd);
    static bool IsIgnoreLog(int opCode);

    // "[HH:mm:ss mmm][tag] content" for the local time `now`.
    static std::string FormatLine(const std::string& tag, const std::string& content,
                                  std::chrono::system_clock::time_point now);
    // "#FFC0CB" for Info, "#74ABE0" for Statistics, "#F3DBA9" for Verbose, else empty.
    static const char* ColorOf(Level level);
    // Every byte as an unsigned decimal followed by one space.
    static std::string BytesText(std::span<const std::uint8_t> data);
};

}  // namespace Framework
