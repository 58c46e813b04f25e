/*
 * Writes log lines to a file opened at construction and reads that file, or the copy kept from the
 * run before, back as text. The constructor copies an existing log aside before opening it with
 * truncation, since the old content would otherwise be gone. Writing drops what it cannot store,
 * while reading throws. The current file is written and read through one descriptor; the copy gets
 * its own on first request.
 */
#include "core/FileLogRecorder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace Framework {

namespace fs = std::filesystem;

namespace {

bool IsDesktop(engine::RuntimePlatform p) {
    using P = engine::RuntimePlatform;
    // Platforms outside these four go to the persistent data folder in PathFor.
    return p == P::WindowsPlayer || p == P::WindowsEditor || p == P::OSXPlayer || p == P::OSXEditor;
}

// write may accept only part of the text, so the loop advances past what was taken: 100 bytes with
// 60 accepted leaves 40 for the next pass. An interrupted call is repeated with nothing advanced.
void WriteFully(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a lost line is not reported: logging must never fail its caller
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string FileLogRecorder::PathFor(std::string_view fileName) {
    if (IsDesktop(engine::Application::platform())) {
        return engine::Application::dataPath() + "/../" + std::string(fileName) + ".log";
    }
    return engine::Application::persistentDataPath() + "/" + std::string(fileName) + ".log";
}

FileLogRecorder::FileLogRecorder(std::string fileName) : fileName_(std::move(fileName)) {
    logFilePath_ = PathFor(fileName_);
    std::error_code ec;
    if (fs::exists(logFilePath_, ec)) {
        const fs::path current(logFilePath_);
        // Set only when an old log exists; an empty path later makes GetPrevContent answer "NULL".
        // For "client" the copy is "client-prev.log" in the same folder.
        prevLogFilePath_ = (current.parent_path() / (fileName_ + "-prev.log")).string();
        if (fs::exists(prevLogFilePath_, ec) && !fs::remove(prevLogFilePath_, ec)) {
            engine::Debug::LogError("Failed to delete file " + prevLogFilePath_ + ": " + ec.message());
        }
        fs::copy_file(current, prevLogFilePath_, fs::copy_options::overwrite_existing, ec);  // failure ignored
    }
    // Opened for reading too, because GetContent uses this descriptor. O_APPEND puts each write at
    // the end of the file.
    fd_ = ::open(logFilePath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        engine::Debug::LogError("Cannot open log file " + logFilePath_ + ": " + std::strerror(errno));
    }
}

FileLogRecorder::~FileLogRecorder() {
    if (fd_ >= 0) ::close(fd_);
    if (prevFd_ >= 0) ::close(prevFd_);
}

std::string FileLogRecorder::FormatTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday) +
           " " + std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
}

std::string FileLogRecorder::FormatLine(std::string_view tag, std::string_view msg) {
    std::string line;
    // The 24 spare bytes cover the longest time, 19 characters as in "2026-12-31 23:59:59", plus
    // "]" and the two line-end bytes: 22.
    line.reserve(tag.size() + 24 + msg.size());
    line.append(tag);
    line.append(FormatTime());
    line.push_back(']');
    line.append(msg);
    line.append("\r\n");
    return line;
}

void FileLogRecorder::WriteLine(std::string_view tag, std::string_view msg) {
    if (fd_ < 0) return;
    // Built before the lock is taken, so threads wait only for the write itself.
    const std::string line = FormatLine(tag, msg);
    if (supportMTR()) {
        std::lock_guard lock(mutex_);
        WriteFully(fd_, line);
    } else {
        WriteFully(fd_, line);
    }
}

std::string FileLogRecorder::ReadAll(int fd, const std::string& path) {
    if (fd < 0) throw std::runtime_error("Cannot read log file " + path + ": it is not open");
    std::string text;
    char chunk[8192];
    off_t at = 0;
    for (;;) {
        // pread takes its own offset, so each call starts at byte 0 and repeated reads return the
        // whole file. Zero bytes means the end.
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Cannot read log file " + path + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

std::string FileLogRecorder::GetContent() {
    if (supportMTR()) {
        std::lock_guard lock(mutex_);
        return ReadAll(fd_, logFilePath_);
    }
    return ReadAll(fd_, logFilePath_);
}

std::string FileLogRecorder::GetPrevContent() {
    std::error_code ec;
    if (prevLogFilePath_.empty() || !fs::exists(prevLogFilePath_, ec)) return "NULL";
    // Taken even with supportMTR off, so that two callers cannot both open prevFd_. The descriptor
    // then stays open until destruction.
    std::unique_lock lock(mutex_);
    if (prevFd_ < 0) {
        prevFd_ = ::open(prevLogFilePath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (prevFd_ < 0) {
            throw std::runtime_error("Cannot open log file " + prevLogFilePath_ + ": " + std::strerror(errno));
        }
    }
    if (!supportMTR()) lock.unlock();
    return std::string(kPrevMarker) + ReadAll(prevFd_, prevLogFilePath_);
}

}  // namespace Framework
