// The cost of one player frame with many updating components.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace {

class Spinner : public engine::Component {
    KIV_TYPE(Spinner, engine::Component, "Bench.Spinner")
    long updates = 0;
    void Update() override { ++updates; }
};

// components: how many; perObject: components on each scene object.
void RunFrames(benchmark::State& state, double dt) {
    const int components = static_cast<int>(state.range(0));
    const int perObject = static_cast<int>(state.range(1));
    engine::Debug::SetConsoleEnabled(false);
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Player player(clock);
    for (int made = 0; made < components;) {
        auto* o = engine::SceneObject::Create("spinner");
        for (int i = 0; i < perObject && made < components; ++i, ++made) o->AddComponent<Spinner>();
    }
    player.Step(dt);  // Start for everyone
    for (auto _ : state) {
        clock->Advance(dt);
        player.Step(dt);
    }
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(components), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

// A frame without a fixed step: Update and LateUpdate passes over every component.
void BM_Frame(benchmark::State& state) { RunFrames(state, 0.01); }
// A frame with exactly one fixed step as well (FixedUpdate, Update, LateUpdate).
void BM_FrameWithFixedStep(benchmark::State& state) { RunFrames(state, 0.02); }

BENCHMARK(BM_Frame)->Args({10000, 1})->Args({10000, 10})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithFixedStep)->Args({10000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
