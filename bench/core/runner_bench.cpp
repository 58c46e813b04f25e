// Hand-over throughput of the main-thread runner: four worker threads post plain actions while
// the main thread drains, as the socket and audio threads do. Reports actions per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "core/MainThreadRunner.h"
#include "engine/Debug.h"
#include "engine/Player.h"

namespace {

void MainThreadRunnerPostFrom4Threads(benchmark::State& state) {
    constexpr int kThreads = 4;
    const int perThread = static_cast<int>(state.range(0));
    engine::Debug::SetConsoleEnabled(false);
    engine::Player player;
    Framework::MainThreadRunner* runner = Framework::MainThreadRunner::Instance();

    long ran = 0;
    std::atomic<bool> stop{false};
    std::barrier start(kThreads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            while (true) {
                start.arrive_and_wait();
                if (stop.load()) return;
                for (int i = 0; i < perThread; ++i) runner->RunOnMainThread([&ran] { ++ran; });
            }
        });
    }

    const long target = static_cast<long>(kThreads) * perThread;
    for (auto _ : state) {
        ran = 0;
        start.arrive_and_wait();
        while (ran < target) runner->Update();  // the per-frame drain, as often as it finds work
    }
    stop = true;
    start.arrive_and_wait();
    for (auto& w : workers) w.join();
    state.SetItemsProcessed(state.iterations() * target);
    state.counters["actions/s"] = benchmark::Counter(static_cast<double>(state.iterations() * target), benchmark::Counter::kIsRate);
}
BENCHMARK(MainThreadRunnerPostFrom4Threads)
    ->Name("MainThreadRunner.RunOnMainThread/4 threads")
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
