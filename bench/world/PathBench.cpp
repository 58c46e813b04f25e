// Grid path finding on a 1,024 × 1,024 map with 15% scattered blocked cells, corner to corner,
// beside a raw reference: the same weighted search (f = g + 2·distance, no corner cutting) over a
// flat array of cells with std::priority_queue.
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "world/AStarPathFinder.h"

namespace {

constexpr int kSize = 1024;

// Holds one random map in two forms, a flat array for the raw search and MapData for the finder.
// Both are filled from the same draw, so the two searches face identical obstacles.
struct Field {
    std::vector<char> open;
    std::shared_ptr<Framework::MapData> map = Framework::MapData::New();
    Field() : open(kSize * kSize) {
        std::mt19937 rng(7);
        std::bernoulli_distribution blocked(0.15);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The two corners are open without a draw, since the search starts and ends there.
                const bool walk = (x == 0 && y == 0) || (x == kSize - 1 && y == kSize - 1) || !blocked(rng);
                // Cells are stored row by row: (3, 2) is at 2 * 1024 + 3 = 2051.
                open[y * kSize + x] = walk;
                if (walk) map->SetWalkable(x, y);
            }
        }
    }
    // Bounds are tested before the array is read, so cells off the map count as blocked and the
    // search needs no edge cases.
    bool Open(int x, int y) const { return x >= 0 && y >= 0 && x < kSize && y < kSize && open[y * kSize + x]; }
};

const Field& TheField() {
    static const Field field;
    return field;
}

void BM_AStarPathFinder(benchmark::State& state) {
    const Field& field = TheField();
    Framework::AStarPathFinder finder;
    finder.SetMapData(field.map);
    Framework::AStarPathResult result;
    for (auto _ : state) {
        result.Clear();
        const bool found = finder.Find(0, 0, kSize - 1, kSize - 1, result, 0);
        benchmark::DoNotOptimize(found);
        if (!found) state.SkipWithError("no path");
    }
}
BENCHMARK(BM_AStarPathFinder)->Unit(benchmark::kMillisecond);

// The raw reference: flat arrays, a binary heap of (f, cell), lazy deletion.
void BM_RawWeightedSearch(benchmark::State& state) {
    const Field& field = TheField();
    const int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    const int dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    std::vector<float> g(kSize * kSize);
    std::vector<int> parent(kSize * kSize);
    std::vector<char> closed(kSize * kSize);
    const int ex = kSize - 1, ey = kSize - 1;
    for (auto _ : state) {
        // Refilling over a million entries is part of the timed work. The parent array needs no
        // reset, as an entry is written whenever its g is.
        std::fill(g.begin(), g.end(), INFINITY);
        std::fill(closed.begin(), closed.end(), 0);
        using Item = std::pair<float, int>;
        // std::greater puts the smallest f on top; equal f values are ordered by cell index.
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        g[0] = 0;
        open.push({0, 0});
        int steps = 0;
        while (!open.empty()) {
            const int at = open.top().second;
            open.pop();
            // A cell is pushed again whenever its g improves, and older entries stay in the heap.
            // The first one popped closes the cell; the rest are dropped here.
            if (closed[at]) continue;
            closed[at] = 1;
            if (at == ey * kSize + ex) break;
            const int x = at % kSize, y = at / kSize;
            for (int i = 0; i < 8; ++i) {
                const int nx = x + dx[i], ny = y + dy[i];
                if (!field.Open(nx, ny)) continue;
                // A diagonal step needs both side cells open: (5, 5) to (6, 6) requires (6, 5) and
                // (5, 6).
                if (dx[i] != 0 && dy[i] != 0 && (!field.Open(nx, y) || !field.Open(x, ny))) continue;
                const int next = ny * kSize + nx;
                const float ng = g[at] + (dx[i] != 0 && dy[i] != 0 ? 1.4142135f : 1.0f);
                // Doubling the distance can close a cell before its cheapest route is found. Its g
                // may still drop here, but the new entry is skipped when popped, so no cell is
                // expanded twice.
                if (ng < g[next]) {
                    g[next] = ng;
                    parent[next] = at;
                    const float h = std::sqrt(static_cast<float>((nx - ex) * (nx - ex) + (ny - ey) * (ny - ey)));
                    // From the start, (1, 1) gets about 1.41 + 2 * 1445.33 = 2892.07 and (1, 0)
                    // about 2893.07, so the diagonal is taken first.
                    open.push({ng + 2 * h, next});
                }
            }
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_RawWeightedSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
