#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/UHeap.h"

namespace {

using Framework::UHeap;

struct Node {
    int id = 0;
    int cost = 0;
};
using NodePtr = std::shared_ptr<Node>;

// A heap of nodes by cost that records every reported index, as a path finder would.
struct Tracked {
    std::map<const Node*, int> index;
    UHeap<NodePtr> heap{[](const NodePtr& a, const NodePtr& b) { return a->cost < b->cost; },
                        [this](const NodePtr& n, int i) { index[n.get()] = i; }};

    // The heap order holds and each live element's last reported index is where it is: walking
    // the reported indices from the top visits every element with parents never costlier.
    void ExpectConsistent(const std::vector<NodePtr>& live) const {
        ASSERT_EQ(heap.size(), static_cast<int>(live.size()));
        std::vector<const Node*> at(live.size(), nullptr);
        for (const auto& n : live) {
            auto it = index.find(n.get());
            ASSERT_NE(it, index.end());
            ASSERT_GE(it->second, 0);
            ASSERT_LT(it->second, heap.size());
            ASSERT_EQ(at[it->second], nullptr) << "two elements reported at index " << it->second;
            at[it->second] = n.get();
        }
        for (size_t i = 1; i < at.size(); ++i) ASSERT_LE(at[(i - 1) / 2]->cost, at[i]->cost);
        if (!live.empty()) {
            ASSERT_EQ(heap.top().get(), at[0]);
        }
    }
};

TEST(UHeap, PopsInCostOrderAndKeepsReportedIndices) {
    Tracked t;
    std::vector<NodePtr> live;
    for (int cost : {5, 3, 8, 1}) {
        live.push_back(std::make_shared<Node>(Node{cost, cost}));
        t.heap.push(live.back());
        t.ExpectConsistent(live);
    }
    std::vector<int> tops;
    while (!t.heap.empty()) {
        NodePtr top = t.heap.top();
        tops.push_back(top->cost);
        t.heap.pop();
        std::erase(live, top);
        t.ExpectConsistent(live);
    }
    EXPECT_EQ(tops, (std::vector<int>{1, 3, 5, 8}));
}

TEST(UHeap, RandomOperationsMatchAPriorityQueue) {
    std::mt19937 rng(12345);
    Tracked t;
    std::vector<NodePtr> live;
    auto costlier = [](const NodePtr& a, const NodePtr& b) { return a->cost > b->cost; };
    int nextId = 0;
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(rng() % 10);
        if (op < 5 || live.empty()) {
            live.push_back(std::make_shared<Node>(Node{nextId++, static_cast<int>(rng() % 100)}));
            t.heap.push(live.back());
        } else if (op < 8) {
            NodePtr top = t.heap.top();
            t.heap.pop();
            std::erase(live, top);
        } else {
            // Change one element's key and restore the order at its reported index.
            NodePtr n = live[rng() % live.size()];
            n->cost = static_cast<int>(rng() % 100);
            t.heap.update(t.index.at(n.get()));
        }
        ASSERT_NO_FATAL_FAILURE(t.ExpectConsistent(live)) << "step " << step;
    }

    // Draining gives the same cost sequence as the standard priority queue over what is left.
    std::priority_queue<NodePtr, std::vector<NodePtr>, decltype(costlier)> reference(costlier);
    for (const auto& n : live) reference.push(n);
    while (!reference.empty()) {
        ASSERT_FALSE(t.heap.empty());
        EXPECT_EQ(t.heap.top()->cost, reference.top()->cost);
        t.heap.pop();
        reference.pop();
    }
    EXPECT_TRUE(t.heap.empty());
}

TEST(UHeap, EdgesOfPopTopAndUpdate) {
    Tracked t;
    t.heap.pop();  // nothing
    EXPECT_EQ(t.heap.top(), nullptr);

    // The only element is reported at index 0 as it leaves.
    auto only = std::make_shared<Node>(Node{1, 4});
    t.heap.push(only);
    t.index[only.get()] = -1;
    t.heap.pop();
    EXPECT_EQ(t.index[only.get()], 0);
    EXPECT_TRUE(t.heap.empty());

    EXPECT_THROW(t.heap.update(0), std::out_of_range);
    t.heap.push(only);
    EXPECT_THROW(t.heap.update(1), std::out_of_range);
    EXPECT_THROW(t.heap.update(-1), std::out_of_range);
    EXPECT_TRUE(t.heap.contains(only));
    EXPECT_FALSE(t.heap.contains(std::make_shared<Node>(Node{1, 4})));
    t.heap.clear();
    EXPECT_EQ(t.heap.size(), 0);
}

TEST(UHeap, EqualCostsDoNotSwapOnTheWayUp) {
    std::vector<std::pair<int, int>> moves;  // (id, index)
    UHeap<NodePtr> heap([](const NodePtr& a, const NodePtr& b) { return a->cost < b->cost; },
                        [&](const NodePtr& n, int i) { moves.emplace_back(n->id, i); });
    for (int id = 1; id <= 4; ++id) heap.push(std::make_shared<Node>(Node{id, 7}));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}, {4, 3}}));
    EXPECT_EQ(heap.top()->id, 1);
}

TEST(UHeap, DefaultPredicateLiftsEveryPushToTheTop) {
    // "Always above" makes a pushed element rise to the root, each ancestor moving down a level.
    UHeap<int> heap;
    for (int v : {1, 2, 3, 4}) heap.push(v);
    EXPECT_EQ(heap.top(), 4);
    // Arrays after each push: [1] [2 1] [3 1 2] [4 3 2 1]. Popping puts 1 on top; both children
    // belong above it and the left one belongs above the right, so the left one moves up.
    heap.pop();
    EXPECT_EQ(heap.size(), 3);
    EXPECT_EQ(heap.top(), 3);
}

}  // namespace
