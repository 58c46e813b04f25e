// Broadcast cost of the event centre: one id with ten member-function listeners.
#include <benchmark/benchmark.h>

#include <array>

#include "core/EventCenter.h"

namespace {

struct Counter {
    long total = 0;
    void OnValue(long v) { total += v; }
};

// The counters live in one local array so that their addresses stay fixed while the event centre
// holds pointers to them.
void EventCenterBroadcastTo10Listeners(benchmark::State& state) {
    constexpr int kEvent = 9001;
    std::array<Counter, 10> counters;
    for (auto& c : counters) Framework::EventCenter::AddListener(kEvent, Framework::Callback<long>(&c, &Counter::OnValue));
    long v = 0;
    for (auto _ : state) {
        Framework::EventCenter::Broadcast<long>(kEvent, ++v);
    }
    benchmark::DoNotOptimize(counters[9].total);
    // Removal passes a new callback for the same object and method. Skipping it would leave the
    // centre with pointers to dead counters.
    for (auto& c : counters) Framework::EventCenter::RemoveListener(kEvent, Framework::Callback<long>(&c, &Counter::OnValue));
    // An item is one listener call, so 1,000 broadcasts count as 10,000.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(EventCenterBroadcastTo10Listeners)->Name("EventCenter.Broadcast/10 listeners");

}  // namespace

BENCHMARK_MAIN();
