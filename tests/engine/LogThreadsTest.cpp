// The log-message event under concurrent logging; run again under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace {

using engine::Application;
using engine::Debug;
using engine::LogType;

// Handlers and settings are shared by the whole process, and the handlers here capture locals by
// reference. Resetting after a test drops them before a later log call could reach variables that
// no longer exist.
class LogEvent : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Reset();
        Debug::SetConsoleEnabled(false);
    }
    void TearDown() override {
        Application::Reset();
        Debug::SetConsoleEnabled(true);
    }
};

TEST_F(LogEvent, EachEntryIsRaisedOnceOnTheThreadThatLogged) {
    std::mutex mutex;
    std::map<std::string, int> seen;
    // A plain int is enough, because the handler changes it under the mutex and the test reads it
    // after joining the threads.
    int wrongThread = 0;
    std::map<std::thread::id, std::string> names;  // written before the threads log
    Application::AddLogHandler([&](const std::string& message, const std::string&, LogType type) {
        std::lock_guard lock(mutex);
        ++seen[message];
        auto it = names.find(std::this_thread::get_id());
        // rfind from position 0 is a prefix test: thread 2 must deliver messages that begin with
        // "t2:". A handler run on another thread would find a different prefix or no entry.
        if (it == names.end() || message.rfind(it->second, 0) != 0) ++wrongThread;
        EXPECT_EQ(type, message.find("warn") != std::string::npos ? LogType::Warning : LogType::Error);
    });

    constexpr int kThreads = 4, kEntries = 200;
    // Holds the threads back until all are running and their ids are stored, so their logging
    // overlaps.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &go] {
                while (!go.load()) std::this_thread::yield();
                for (int i = 0; i < kEntries; ++i) {
                    std::string text = "t" + std::to_string(t) + ":" + std::to_string(i);
                    // Even entries are errors and odd ones carry " warn", so the handler can check
                    // the type from the text alone.
                    if (i % 2 == 0) Debug::LogError(text);
                    else Debug::LogWarning(text + " warn");
                }
            });
            names[threads.back().get_id()] = "t" + std::to_string(t) + ":";
        }
    }
    go = true;
    for (auto& th : threads) th.join();

    std::lock_guard lock(mutex);
    // Four threads with 200 entries each give 800 distinct texts; a lost entry lowers the size,
    // and a repeated one raises a count above 1.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEntries));
    for (const auto& [message, count] : seen) EXPECT_EQ(count, 1) << message;
    EXPECT_EQ(wrongThread, 0);
}

TEST_F(LogEvent, AHandlerThatLogsIsNotRaisedAgainButOthersSeeIt) {
    std::vector<std::string> first, second;
    Application::AddLogHandler([&](const std::string& m, const std::string&, LogType) {
        first.push_back(m);
        if (m == "outer") Debug::Log("inner");
    });
    Application::AddLogHandler([&](const std::string& m, const std::string& trace, LogType) {
        second.push_back(m + "|" + trace);
    });
    Debug::LogException("outer", "at line 3");
    EXPECT_EQ(first, (std::vector<std::string>{"outer"}));
    // "inner" is logged while the first handler is still busy with "outer", so it reaches the
    // second handler first. The first is skipped for it, which also prevents endless recursion in
    // handlers that log whatever they receive.
    EXPECT_EQ(second, (std::vector<std::string>{"inner|", "outer|at line 3"}));
}

TEST_F(LogEvent, ARemovedHandlerIsNotCalledAgainWhileOthersLog) {
    std::atomic<bool> removed{false};
    std::atomic<int> calls{0}, lateCalls{0};
    auto id = Application::AddLogHandler([&](const std::string&, const std::string&, LogType) {
        if (removed.load()) ++lateCalls;
        ++calls;
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t) {
        loggers.emplace_back([&] {
            while (!stop.load()) Debug::Log("spam");
        });
    }
    while (calls.load() < 100) std::this_thread::yield();
    // Must return only after calls already running on other threads have ended; otherwise such a
    // call could read removed as true and count as late.
    Application::RemoveLogHandler(id);
    removed = true;
    // Keeps the loggers busy for a while after the removal, to give a late call the chance to show
    // up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& th : loggers) th.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

TEST_F(LogEvent, FoldersAndFlagsReadFromWorkerThreads) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            (void)Application::streamingAssetsPath();
            (void)Application::isPlaying();
            (void)Application::quitRequested();
        }
    });
    // Replaces the string over and over while the reader fetches it, so unguarded access would
    // show up as a data race. The last value set is "/pkg/199/".
    for (int i = 0; i < 200; ++i) Application::SetStreamingAssetsPath("/pkg/" + std::to_string(i) + "/");
    Application::Quit(3);
    Application::Quit(5);
    stop = true;
    reader.join();
    EXPECT_EQ(Application::streamingAssetsPath(), "/pkg/199") << "trailing '/' dropped";
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 3) << "the first request counts";
}

}  // namespace
