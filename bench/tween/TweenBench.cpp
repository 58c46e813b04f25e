// One manager step of 10,000 running float tweens (target: under 1 ms per frame), beside a raw
// reference: a plain loop over 10,000 records that eases each value with out-quad and writes it
// through a setter function object, the least any tween step does.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "middleware/tween/Tweens.h"

namespace {

constexpr int kTweens = 10000;
constexpr double kFrame = 1.0 / 60;

void TweenManagerStep(benchmark::State& state) {
    mw::tween::Tweens::ResetForTesting();
    std::vector<float> values(kTweens, 0.f);
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[i];
        mw::tween::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 1e9);
    }
    for (auto _ : state) {
        mw::tween::Tweens::Update(kFrame, kFrame);
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kTweens);
    mw::tween::Tweens::ResetForTesting();
}
BENCHMARK(TweenManagerStep)->Name("Tweens.Update/10000 float tweens")->Unit(benchmark::kMicrosecond);

struct RawTween {
    float start = 0, end = 1;
    double elapsed = 0, duration = 1e9;
    std::function<void(float)> setter;
};

void RawReferenceStep(benchmark::State& state) {
    std::vector<float> values(kTweens, 0.f);
    std::vector<RawTween> tweens(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[i];
        tweens[i].setter = [v](float x) { *v = x; };
    }
    for (auto _ : state) {
        for (RawTween& t : tweens) {
            t.elapsed += kFrame;
            const double u = 1 - t.elapsed / t.duration;
            t.setter(static_cast<float>(t.start + (t.end - t.start) * (1 - u * u)));
        }
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(RawReferenceStep)->Name("raw reference: eased setter loop/10000")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
