// A player on a manual clock in a temporary persistent folder, with the logger started afresh for
// each test (as in a new run of the client), and helpers to read its log files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CLogger.h"
#include "engine/EngineTestSupport.h"

namespace kivtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The messages of a log file's lines with the given tag ("[ERROR："), time stamp removed.
inline std::vector<std::string> LinesWithTag(const std::string& content, const std::string& tag) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = content.find(tag, at)) != std::string::npos) {
        const std::size_t close = content.find(']', at);
        const std::size_t end = content.find("\r\n", close);
        out.push_back(content.substr(close + 1, end - close - 1));
        at = end;
    }
    return out;
}

class LoggerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::persistentDataPath();  // creates the folder
        Framework::CLogger::ResetForTesting();
    }
    void TearDown() override {
        Framework::CLogger::ResetForTesting();
        EngineTest::TearDown();
    }
    std::string Persistent(const std::string& name) const { return dir.str() + "/persistent/" + name; }
    std::string General() const { return ReadFile(Persistent("quillan.log")); }
    std::vector<std::string> GeneralLines(const std::string& tag) const { return LinesWithTag(General(), tag); }
};

}  // namespace kivtest
