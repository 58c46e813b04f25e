/*
 * Checks that log calls made off the main thread reach the general log file once each and as whole
 * lines. Init runs on the test thread before any worker starts, and the file is checked only after
 * the workers are joined, so its counts are final.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/CLogger.h"
#include "core/LoggerTestSupport.h"

using Framework::CLogger;

class LoggerThreads : public kivtest::LoggerTest {};

TEST_F(LoggerThreads, WorkerThreadErrorIsWrittenExactlyOnce) {
    CLogger::Init();
    std::thread([] { CLogger::LogError("socket lost"); }).join();
    std::thread([] { engine::Debug::LogError("library failure"); }).join();
    EXPECT_EQ(GeneralLines("[ERROR："), (std::vector<std::string>{"socket lost\n", "library failure\n"}));
}

TEST_F(LoggerThreads, LinesFromFourThreadsStayWholeWhileTheLogIsRead) {
    CLogger::Init();
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                CLogger::Log("thread " + std::to_string(t) + " line " + std::to_string(i));
                if (i % 50 == 0) CLogger::LogError("error " + std::to_string(t));
            }
        });
    }
    std::size_t reads = 0;
    for (int i = 0; i < 20; ++i) reads += CLogger::generalRecorder().GetContent().size();
    for (auto& th : threads) th.join();
    (void)reads;

    const auto info = GeneralLines("[INFO：");
    ASSERT_EQ(info.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const auto& line : info) {
        // "thread " is 7 characters long, so line[7] is the thread's number, which works for
        // single digits only. Lines may interleave between threads, but each thread's own must
        // count up.
        const int t = line[7] - '0';
        ASSERT_EQ(line, "thread " + std::to_string(t) + " line " + std::to_string(next[t])) << line;
        ++next[t];
    }
    // i % 50 hits at 0, 50 up to 250: 6 errors per thread, 24 in all.
    EXPECT_EQ(GeneralLines("[ERROR：").size(), static_cast<std::size_t>(kThreads * kLines / 50));
}
