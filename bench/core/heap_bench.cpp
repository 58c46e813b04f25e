// Push and pop of 100,000 entries through the binary heap, ordered by cost as the path finder's
// open set is, with and without an index callback.
#include <benchmark/benchmark.h>

#include <queue>
#include <random>
#include <vector>

#include "core/UHeap.h"

namespace {

struct Node {
    float cost = 0;
    // Written by the index callback alone and not read back here, so it stands for the bookkeeping
    // cost a caller would pay.
    int heapIndex = -1;
};

std::vector<Node> MakeNodes(int n) {
    // The fixed seed gives both heaps the same costs in the same order, so their times can be
    // compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> cost(0, 1000);
    std::vector<Node> nodes(n);
    for (auto& node : nodes) node.cost = cost(rng);
    return nodes;
}

void HeapPushPop(benchmark::State& state, bool withMove) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Node> nodes = MakeNodes(n);
    auto lower = [](Node* const& a, Node* const& b) { return a->cost < b->cost; };
    auto move = [](Node* const& node, int index) { node->heapIndex = index; };
    for (auto _ : state) {
        // Each pass builds its own heap, so growing its storage is part of the time. It stores
        // pointers into nodes, which must not be resized while the heap is in use.
        Framework::UHeap<Node*> heap(lower, withMove ? Framework::UHeap<Node*>::Move(move) : nullptr);
        for (auto& node : nodes) heap.push(&node);
        float last = -1;
        while (!heap.empty()) {
            Node* top = heap.top();
            // Costs must come out in rising order, and equal ones are fine: 5 then 5 passes, 5
            // then 3 is reported. Starting from -1 lets the first pop through, as costs begin at
            // 0.
            if (top->cost < last) state.SkipWithError("heap order broken");
            last = top->cost;
            heap.pop();
        }
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void UHeapPushPop(benchmark::State& state) { HeapPushPop(state, false); }
void UHeapPushPopWithIndexCallback(benchmark::State& state) { HeapPushPop(state, true); }
BENCHMARK(UHeapPushPop)->Name("UHeap.PushPop")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(UHeapPushPopWithIndexCallback)->Name("UHeap.PushPop/index callback")->Arg(100000)->Unit(benchmark::kMillisecond);

// The standard library's heap on the same data, for scale.
void StdPriorityQueuePushPop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Node> nodes = MakeNodes(n);
    // std::priority_queue puts its greatest element on top, so the comparison is turned round: of
    // costs 2 and 5, the 5 ranks lower and 2 is popped first.
    auto higher = [](const Node* a, const Node* b) { return a->cost > b->cost; };
    for (auto _ : state) {
        std::priority_queue<Node*, std::vector<Node*>, decltype(higher)> heap(higher);
        for (auto& node : nodes) heap.push(&node);
        float last = -1;
        while (!heap.empty()) {
            last = heap.top()->cost;
            heap.pop();
        }
        benchmark::DoNotOptimize(last);
    }
    // One item is a push together with its pop, as in HeapPushPop.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StdPriorityQueuePushPop)->Name("std::priority_queue.PushPop")->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
