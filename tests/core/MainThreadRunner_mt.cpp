// Worker threads posting to the main thread; run again under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MainThreadRunner.h"
#include "engine/EngineTestSupport.h"

namespace {

using Framework::MainThreadRunner;

class MainThreadRunnerThreads : public kivtest::EngineTest {
protected:
    void SetUp() override {
        kivtest::EngineTest::SetUp();
        MainThreadRunner::ResetQuittingForTesting();
        runner = MainThreadRunner::Instance();  // created on the main thread before any worker
        ASSERT_NE(runner, nullptr);
    }
    MainThreadRunner* runner = nullptr;
};

TEST_F(MainThreadRunnerThreads, ActionsFromWorkersRunInOrderOnTheMainThreadInOneFrame) {
    const std::thread::id mainThread = std::this_thread::get_id();
    constexpr int kThreads = 4;
    constexpr int kActions = 10;
    std::vector<std::vector<int>> ran(kThreads);  // touched only on the main thread
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kActions; ++i) {
                // t and i are copied because the loops move on before the action runs. The rest is
                // captured by reference, which holds because the actions run in the Frame below,
                // while the test's locals still exist.
                MainThreadRunner::Instance()->RunOnMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    ran[t].push_back(i);
                });
            }
        });
    }
    // Joining first puts all 40 actions in the queue, so the single Frame has to run every one of
    // them.
    for (auto& w : workers) w.join();
    Frame();

    const std::vector<int> inOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ran[t], inOrder) << "thread " << t;
    EXPECT_EQ(offMain.load(), 0);
}

TEST_F(MainThreadRunnerThreads, PostingWhileTheMainThreadDrainsLosesNothing) {
    constexpr int kThreads = 4;
    constexpr int kActions = 2000;
    std::vector<int> next(kThreads, 0);
    int outOfOrder = 0;
    int failures = 0;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kActions; ++i) {
                if (i % 500 == 0) {
                    // A failing action in the stream: logged, the next one still runs.
                    runner->RunOnMainThread([] { throw std::runtime_error("worker action failed"); }, "Worker.Fail");
                }
                runner->RunOnMainThread([&, t, i] {
                    // Plain ints are enough here, as these actions run on the main thread only.
                    // Setting next to i + 1 even after a mismatch makes one gap count once instead
                    // of spoiling the rest.
                    if (next[t] != i) ++outOfOrder;
                    next[t] = i + 1;
                });
                runner->RunOnMainThread([&failures](std::any p) { failures += std::any_cast<int>(p); }, 0);
            }
            // Counted after the thread's last post, so once the frame loop sees all four, nothing
            // more will be posted.
            ++done;
        });
    }
    while (done.load() < kThreads) Frame();
    for (auto& w : workers) w.join();
    // Picks up actions posted after the last drain in the loop had finished.
    Frame();

    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(failures, 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kActions);
    // Each thread posts a failure at i = 0, 500, 1000 and 1500, so 4 threads give 16. The closing
    // line break precedes the empty stack trace.
    EXPECT_EQ(log->Count(engine::LogType::Error, "worker action failed\nWorker.Fail\n"), kThreads * kActions / 500);
}

}  // namespace
