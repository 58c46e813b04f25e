// The stack-based pools and the priority queue.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Collections.h"
#include "core/PriorityQueue.h"

namespace {

using Framework::PriorityQueue;
using Framework::Collections::ListPool;
using Framework::Collections::Pool;

struct Thing {
    int uses = 0;
};

// The get callback receives the pooled item, so uses counts how often one object was handed out
// while gets counts over the whole pool.
TEST(CollectionsPool, CountsHandsBackTheLastRecycledAndRefusesADoubleRecycle) {
    int gets = 0, recycles = 0;
    Pool<Thing> pool([&](const auto& t) { ++gets, ++t->uses; }, [&](const auto&) { ++recycles; });
    auto a = pool.Get(), b = pool.Get(), c = pool.Get();
    pool.Recycle(a);
    EXPECT_EQ(pool.count(), 3);
    EXPECT_EQ(pool.inactiveCount(), 1);
    EXPECT_EQ(pool.activeCount(), 2);
    EXPECT_THROW(pool.Recycle(a), std::logic_error);
    EXPECT_EQ(pool.inactiveCount(), 1) << "a refused recycle changes nothing";
    EXPECT_EQ(recycles, 1);
    pool.Recycle(b);
    // The stack now holds a, b, a, because the double-recycle check sees b on top and lets a in a
    // second time. The two gets below pop a and then b, which brings a->uses to 2 and gets to 3 +
    // 2 = 5.
    pool.Recycle(a);  // A, B, A: only the top is compared
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(a->uses, 2);
    EXPECT_EQ(gets, 5);
    pool.Clear();
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(pool.inactiveCount(), 0);
}

TEST(CollectionsListPool, GivesBackTheSameListEmpty) {
    auto list = ListPool<int>::Get();
    list->assign({1, 2, 3});
    ListPool<int>::Recycle(list);
    auto again = ListPool<int>::Get();
    // Both sides are handles to a list, so this checks identity: the very list recycled comes
    // back, already emptied.
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->empty());
}

TEST(PriorityQueueTest, DequeuesInOrderAndStaysConsistent) {
    PriorityQueue<int> q;
    EXPECT_EQ(q.ToString(), "count = 0");
    // Peek on an empty queue gives the default value, while Dequeue on an empty queue throws, as
    // checked at the end.
    EXPECT_EQ(q.Peek(), 0);
    EXPECT_TRUE(q.IsConsistent());
    for (int v : {5, 3, 8, 1}) {
        q.Enqueue(v);
        EXPECT_TRUE(q.IsConsistent());
    }
    // ToString shows the heap's own order, not the sorted one. Adding 1 to 3 5 8 puts it last,
    // then swaps it with its parent 5 and with the root 3, giving 1 3 8 5.
    EXPECT_EQ(q.ToString(), "1 3 8 5 count = 4");
    EXPECT_TRUE(q.Contains(8));
    EXPECT_FALSE(q.Contains(4));
    EXPECT_EQ(q.Peek(), 1);
    std::vector<int> out;
    while (q.Count() > 0) {
        out.push_back(q.Dequeue());
        EXPECT_TRUE(q.IsConsistent());
    }
    EXPECT_EQ(out, (std::vector<int>{1, 3, 5, 8}));
    EXPECT_THROW(q.Dequeue(), std::out_of_range);

    // Equal and many items.
    PriorityQueue<std::string> words;
    for (const char* w : {"pear", "apple", "fig", "apple", "kiwi", "date", "banana"}) words.Enqueue(w);
    std::vector<std::string> sorted;
    while (words.Count() > 0) sorted.push_back(words.Dequeue());
    EXPECT_EQ(sorted, (std::vector<std::string>{"apple", "apple", "banana", "date", "fig", "kiwi", "pear"}));
}

}  // namespace
