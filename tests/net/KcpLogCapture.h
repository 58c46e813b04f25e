// Collects the KCP log lines a test produces and restores the logger's settings afterwards.
#pragma once

#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "net/KcpLogger.h"

// Installs itself as the logger's one sink and gathers each line in a vector that Take empties
// under the same mutex, so lines may come from other threads. The sink holds this object's
// address, hence no copying, and captures must not overlap, because the destructor clears the sink
// whoever set it.
struct KcpLogCapture {
    struct Line {
        Framework::KcpLogger::Severity severity;
        std::string text;
        std::string color;
    };

    KcpLogCapture() {
        Framework::KcpLogger::SetSink([this](Framework::KcpLogger::Severity s, const std::string& text, const std::string& color) {
            std::lock_guard lock(mutex);
            lines.push_back({s, text, color});
        });
    }
    ~KcpLogCapture() {
        Framework::KcpLogger::SetSink({});
        Framework::KcpLogger::SetLevel(Framework::KcpLogger::Level::Info);
        Framework::KcpLogger::SetGeneralLogEnabled(true);
    }
    KcpLogCapture(const KcpLogCapture&) = delete;
    KcpLogCapture& operator=(const KcpLogCapture&) = delete;

    std::vector<Line> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }

    std::mutex mutex;
    std::vector<Line> lines;
};
