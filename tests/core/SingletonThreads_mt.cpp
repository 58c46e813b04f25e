/*
 * Releases two threads at once into the first use of a singleton with a slow constructor, and
 * checks that it ran once and that both got the same finished object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Singleton.h"

namespace Tests {

std::atomic<int> slowConstructions{0};

class SlowManager : public Framework::Singleton<SlowManager> {
    KIV_TYPE(SlowManager, Framework::Singleton<SlowManager>, "Test.SlowManager")
    SlowManager() {
        ++slowConstructions;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // both threads arrive meanwhile
        // Set after the pause, so a thread handed the object too early would read 0.
        value = 7;
    }
    int value = 0;
};

}  // namespace Tests

TEST(SingletonThreads, TwoThreadsGetOneFullyConstructedInstance) {
    std::atomic<bool> go{false};
    Tests::SlowManager* seen[2] = {nullptr, nullptr};
    int values[2] = {0, 0};
    auto body = [&](int i) {
        while (!go.load()) std::this_thread::yield();
        Tests::SlowManager& m = Tests::SlowManager::Instance();
        seen[i] = &m;
        values[i] = m.value;
    };
    std::thread a(body, 0);
    std::thread b(body, 1);
    // Both threads spin until this, which makes their first calls overlap.
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(Tests::slowConstructions.load(), 1);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 7);
}
