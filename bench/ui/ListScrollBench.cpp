// A 100,000-item grid (3 columns) scrolled 130 px a frame for 1,000 frames: the list's own work
// per frame (the scroll position written, the visible-range pass with its recycling and binds, the
// per-frame drain), beside a raw recycling loop that keys a fixed ring of plain cells by index and
// binds the same way. The list's cell count (live and pooled) must not change while it scrolls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ScrollRectLoop.h"

namespace {

constexpr int kItems = 100000;
constexpr int kColumns = 3;
constexpr int kFrames = 1000;
constexpr float kPitch = 100;  // cells of 90 with 10 spacing
constexpr float kViewHeight = 800;
constexpr float kStepPixels = 130;

// What a bind callback does in both runs: note the index on the cell.
volatile int g_sink = 0;

void BM_ListScroll(benchmark::State& state) {
    engine::Debug::SetConsoleEnabled(false);
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Player player(clock);
    auto* viewObject = engine::SceneObject::Create("List");
    auto* view = viewObject->AddComponent<engine::RectTransform>();
    view->SetSizeDelta({300, kViewHeight});
    auto* scroll = viewObject->AddComponent<engine::ScrollRect>();
    scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
    auto* contentObject = engine::SceneObject::Create("Content");
    contentObject->transform().SetParent(view, false);
    auto* content = contentObject->AddComponent<engine::RectTransform>();
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({300, kViewHeight});
    scroll->SetContent(content);
    auto* loop = Framework::ScrollRectLoop::Get(viewObject);
    loop->enableSeparateFrameUpdate = false;
    loop->InitFix(Framework::ScrollDir::Vertical, {90, 90}, {10, 10}, kColumns,
                  [](engine::Transform*, int index, int) { g_sink = index; });
    loop->SetTotalCellNum(kItems);
    loop->Update();  // the first binds
    const float range = content->rect().height - kViewHeight;

    float pixel = 0;
    auto scrollOneFrame = [&] {
        pixel += kStepPixels;
        if (pixel > range) pixel = 0;
        loop->SetVerticalScrollPixel(pixel);
        loop->OnScrollRectValueChange(loop->NormalizedScrollPos());
        loop->Update();
    };
    // Warm up until the pool covers the largest visible range.
    for (int i = 0; i < 10; ++i) scrollOneFrame();
    const std::size_t cells = loop->RenderCells().size() + loop->PooledCellCount();
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            scrollOneFrame();
            if (loop->RenderCells().size() + loop->PooledCellCount() != cells) {
                state.SkipWithError("the cell count changed while scrolling");
                return;
            }
        }
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["per_frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The reference: the same scroll over plain cells in a ring, one slot per index modulo the ring
// size, rebinding a slot when the index it shows changes.
void BM_RawRecycleLoop(benchmark::State& state) {
    struct Cell {
        int index = -1;
        float x = 0, y = 0;
    };
    const int rows = static_cast<int>(std::ceil(static_cast<double>(kItems) / kColumns));
    const float range = rows * kPitch - 10 - kViewHeight;
    const int ringRows = static_cast<int>(std::ceil(kViewHeight / kPitch)) + 1;
    std::vector<Cell> ring(static_cast<std::size_t>(ringRows * kColumns));
    float pixel = 0;
    auto scrollOneFrame = [&] {
        pixel += kStepPixels;
        if (pixel > range) pixel = 0;
        const int from = static_cast<int>(std::floor(pixel / kPitch));
        const int to = std::min(rows, static_cast<int>(std::ceil((pixel + kViewHeight) / kPitch)));
        for (int row = from; row < to; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const int index = row * kColumns + column;
                if (index >= kItems) break;
                Cell& cell = ring[static_cast<std::size_t>(index) % ring.size()];
                if (cell.index == index) continue;
                cell.index = index;
                cell.x = column * kPitch + 45;
                cell.y = -45 - row * kPitch;
                g_sink = index;
            }
        }
    };
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) scrollOneFrame();
        benchmark::DoNotOptimize(ring.data());
    }
    state.counters["cells"] = static_cast<double>(ring.size());
    state.counters["per_frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ListScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRecycleLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
