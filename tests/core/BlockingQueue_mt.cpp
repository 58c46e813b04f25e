// The blocking queue: four producer threads, one consumer that waits while it is empty.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/BlockingQueue.h"

namespace {

// Items of different producers may interleave in whatever way the scheduler picks; what is checked
// is that nothing is lost or doubled and that one producer's items keep their order.
TEST(BlockingQueueThreads, OneConsumerGetsEveryItemOfFourProducersInEachProducersOrder) {
    constexpr int kProducers = 4;
    constexpr int kItems = 2000;
    Framework::BlockingQueue<int> queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            // Producer and sequence number share one value: item 5 of producer 2 is 4005, and the
            // consumer's division and remainder by 2000 give 2 and 5 back.
            for (int i = 0; i < kItems; ++i) queue.Enqueue(p * kItems + i);
        });
    }
    std::vector<int> next(kProducers, 0);
    // Takes exactly the 8000 items produced; a lost item would leave the consumer waiting here.
    for (int n = 0; n < kProducers * kItems; ++n) {
        const int item = queue.DequeueUtilAvailable();
        const int p = item / kItems;
        ASSERT_EQ(item % kItems, next[p]) << "producer " << p << " out of order";
        ++next[p];
    }
    for (auto& t : producers) t.join();
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kItems);
}

TEST(BlockingQueueThreads, AnEmptyQueueBlocksUntilAnItemArrives) {
    Framework::BlockingQueue<int> queue;
    std::thread late([&queue] {
        // The delay makes it likely that the consumer is already waiting when the item arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Enqueue(42);
    });
    EXPECT_EQ(queue.DequeueUtilAvailable(), 42);
    late.join();
}

}  // namespace
