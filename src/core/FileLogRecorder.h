// One log file of the client, "<name>.log". When the file already exists at construction it is
// first copied to "<name>-prev.log" (replacing an older copy), then emptied. Each line is a level
// tag, the local time, "]", the message and "\r\n", written through at once. With supportMTR
// set, every write and read runs under the recorder's own lock, so any thread may log.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace Framework {

class FileLogRecorder {
public:
    static constexpr const char* kPrevMarker =
        "==================================PREV===================================\r\n";

    // Creates (or empties) the log file. A file that cannot be opened is reported on the engine's
    // error log; the recorder then drops its lines and its reads fail.
    explicit FileLogRecorder(std::string fileName);
    ~FileLogRecorder();
    FileLogRecorder(const FileLogRecorder&) = delete;
    FileLogRecorder& operator=(const FileLogRecorder&) = delete;

    void Log(std::string_view msg) { WriteLine("[INFO：", msg); }
    void LogWarn(std::string_view msg) { WriteLine("[WARN：", msg); }
    void LogError(std::string_view msg) { WriteLine("[ERROR：", msg); }

    // The whole current file. std::runtime_error when it cannot be read.
    std::string GetContent();
    // The marker line followed by the previous run's copy, or "NULL" when there is none.
    std::string GetPrevContent();

    const std::string& LogFilePath() const { return logFilePath_; }
    const std::string& prevLogFilePath() const { return prevLogFilePath_; }
    const std::string& fileName() const { return fileName_; }

    bool supportMTR() const { return supportMTR_.load(std::memory_order_acquire); }
    void SetSupportMTR(bool value) { supportMTR_.store(value, std::memory_order_release); }

    // "2026-1-3 7:5:0": local time, no leading zeros.
    static std::string FormatTime();
    // The full line as it goes to the file.
    static std::string FormatLine(std::string_view tag, std::string_view msg);

    // Where the log called `fileName` lies: beside the application's data folder on a desktop
    // player or editor, in the persistent data folder everywhere else.
    static std::string PathFor(std::string_view fileName);

private:
    void WriteLine(std::string_view tag, std::string_view msg);
    static std::string ReadAll(int fd, const std::string& path);

    std::string fileName_;
    std::string logFilePath_;
    std::string prevLogFilePath_;
    int fd_ = -1;
    int prevFd_ = -1;
    std::atomic<bool> supportMTR_{false};
    std::mutex mutex_;
};

}  // namespace Framework
