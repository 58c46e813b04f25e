// The grid path finder against exact vectors and against an independent shortest-path search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "WorldTestSupport.h"
#include "core/ObjectPool.h"
#include "world/AStarPathFinder.h"

namespace {

using Framework::AStarPathFinder;
using Framework::AStarPathPoint;
using Framework::AStarPathResult;
using Framework::MapData;
using Cells = std::vector<std::pair<int, int>>;

// Checks a grid path finder in two ways: small drawn maps with exact expected cells, and seeded
// random maps judged by a separate Dijkstra search. RealFind yields the raw cell-by-cell path
// without its start; Find first moves an unwalkable end back along the line, then trims the range
// and thins the path by line of sight. Both write into a result the caller owns, which Points
// flattens to coordinates for comparison. Points and nodes come from shared pools, so one test
// empties those before counting.
Cells Points(const AStarPathResult& r) {
    Cells out;
    for (const auto& p : *r.GetPoints()) out.emplace_back(p->gridX, p->gridY);
    return out;
}

// Every cell walkable; records the cells asked about, in order.
class RecordingMap : public Framework::IAStarMapData {
public:
    bool IsWalkable(int x, int y) const override {
        asked.emplace_back(x, y);
        return true;
    }
    void SetWalkable(int, int) override {}
    // Mutable because the interface's IsWalkable is const, yet each query must be recorded.
    mutable Cells asked;
};

// Rows are indexed by y and columns by x, with '.' walkable. Results accumulate across searches,
// so each table case builds a new Fixture.
struct Fixture {
    std::shared_ptr<MapData> map = MapData::New();
    AStarPathFinder finder;
    AStarPathResult result;
    explicit Fixture(const std::vector<std::string>& rows) {
        worldtest::Draw(*map, rows);
        finder.SetMapData(map);
    }
};

TEST(AStarPathFinder, LineSamplesRoundHalfToEvenAndReachPastTheEnd) {
    auto map = std::make_shared<RecordingMap>();
    AStarPathFinder finder;
    finder.SetMapData(map);
    struct Case {
        std::pair<int, int> end;
        Cells samples;
    };
    // The samples fit unit-length steps from 0 to the line's length rounded up. For (3,1) the
    // length is 3.16, so i runs to 4: x is 0.95 * i and y is 0.32 * i, and the last sample (3.79,
    // 1.26) rounds to (4,1), one cell past the end.
    const Case cases[] = {
        {{3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{1, 1}, {{0, 0}, {1, 1}, {1, 1}}},
        {{4, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{-2, 5}, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-1, 4}, {-2, 5}, {-2, 6}}},
    };
    for (const Case& c : cases) {
        map->asked.clear();
        EXPECT_TRUE(finder.IsDirectWalkable(0, 0, c.end.first, c.end.second));
        EXPECT_EQ(map->asked, c.samples) << c.end.first << "," << c.end.second;
    }
}

TEST(AStarPathFinder, FindsMovesTrimsAndThins) {
    const std::vector<std::string> open3x8 = {"........", "........", "........"};
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int sx, sy, ex, ey, range;
        bool found;
        Cells path;
    };
    // In the open field, sight from (0,0) to (7,1) overshoots to x = 8, off the map, so (6,1)
    // stays as a turning point. With the end at (10,1), moving it to (7,1) uses 3 of the range 5;
    // the other 2 trim the path to (5,1). An empty path can still count as found, when the range
    // or the moved end leaves nothing to walk, whereas start equal to end is refused.
    const std::vector<Case> cases = {
        {"open field", open3x8, 0, 0, 7, 1, 0, true, {{6, 1}, {7, 1}}},
        {"end moved onto the map, range reduced by 3", open3x8, 0, 0, 10, 1, 5, true, {{5, 1}}},
        {"straight corridor thins to its end", {"......"}, 0, 0, 5, 0, 0, true, {{5, 0}}},
        {"range covers the path", open3x8, 0, 0, 7, 1, 7, true, {}},
        {"negative range counts as none", open3x8, 0, 0, 3, 0, -4, true, {{3, 0}}},
        {"start equals end", open3x8, 2, 1, 2, 1, 0, false, {}},
        {"unwalkable end whose line meets the start first", {".#"}, 0, 0, 1, 0, 0, true, {}},
        {"no walkable cell on the line from the end", {"#.", "##"}, 0, 0, 3, 3, 0, false, {}},
        {"walled off", {"..#..", "..#..", "..#.."}, 0, 0, 4, 0, 0, false, {}},
        // A diagonal step between two blocked orthogonal cells is never taken.
        {"no corner cutting", {".#", "#."}, 0, 0, 1, 1, 0, false, {}},
        // The start is never tested: the search runs, and thinning keeps the first point.
        {"unwalkable start", {"#...."}, 0, 0, 4, 0, 0, true, {{1, 0}, {4, 0}}},
        // Around a wall the walk turns where the line of sight breaks.
        {"around a wall", {"...#...", "...#...", "......."}, 0, 0, 6, 0, 0, true, {{3, 2}, {6, 0}}},
    };
    for (const Case& c : cases) {
        Fixture fx(c.rows);
        EXPECT_EQ(fx.finder.Find(c.sx, c.sy, c.ex, c.ey, fx.result, c.range), c.found) << c.what;
        EXPECT_EQ(Points(fx.result), c.path) << c.what;
    }
}

TEST(AStarPathFinder, EndMovedAlongBothAxesTrimsByTheChebyshevDistance) {
    // Requested end (9,4), moved back along the line to (6,3): 3 along x and 1 along y, so a
    // range of 5 trims 2 points off the raw path before thinning.
    Fixture fx({".......", ".......", ".......", "......."});
    int nx = 0, ny = 0;
    ASSERT_TRUE(fx.finder.GetNearestWalkbaleGridInLine(0, 0, 9, 4, nx, ny));
    EXPECT_EQ(std::make_pair(nx, ny), std::make_pair(6, 3));
    AStarPathResult raw;
    ASSERT_TRUE(fx.finder.RealFind(0, 0, 6, 3, raw));
    ASSERT_TRUE(fx.finder.Find(0, 0, 9, 4, fx.result, 5));
    ASSERT_EQ(fx.result.Length(), 1);
    // Index Length() - 1 is the raw end, so trimming 2 points leaves Length() - 3 as the last.
    const auto& kept = *raw.GetPoints()->at(raw.Length() - 3);
    EXPECT_EQ(Points(fx.result), (Cells{{kept.gridX, kept.gridY}}));
}

TEST(AStarPathFinder, ResultIsNotClearedAndMisuseIsRefused) {
    Fixture fx({"....."});
    ASSERT_TRUE(fx.finder.Find(0, 0, 2, 0, fx.result, 0));
    // Find left only (2,0). Appending (2,0), (1,0) and reversing all three puts the old point
    // last.
    ASSERT_TRUE(fx.finder.RealFind(0, 0, 2, 0, fx.result));
    // The new points were appended end first, then the whole list reversed.
    EXPECT_EQ(Points(fx.result), (Cells{{1, 0}, {2, 0}, {2, 0}}));

    AStarPathFinder bare;
    EXPECT_THROW(bare.Find(0, 0, 1, 1, fx.result, 0), std::logic_error);
    EXPECT_THROW(bare.SetDx(std::make_shared<std::vector<int>>(7, 0)), std::invalid_argument);
    // The refused 7-entry table leaves the default 8 directions in place.
    EXPECT_EQ(bare.dx()->size(), 8u);
}

// The last argument limits the rings searched. From (2,1) the hole at (2,2) is in ring 1, ahead of
// the open bottom row in ring 3. From (0,0) the hole is 2 away, so a limit of 1 finds nothing.
TEST(AStarPathFinder, NearestWalkableGridWalksRingsColumnByColumn) {
    Fixture fx({"#####", "#####", "##.##", "#####", "....."});
    int x = 0, y = 0;
    EXPECT_TRUE(fx.finder.GetNearestWalkableGrid(2, 2, x, y, 3));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 2));
    EXPECT_TRUE(fx.finder.GetNearestWalkableGrid(2, 1, x, y, 3));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 2));
    // Ring 2 meets (2,2) in an inner column before its right outer column.
    EXPECT_TRUE(fx.finder.GetNearestWalkableGrid(2, 0, x, y, 4));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 2));
    EXPECT_FALSE(fx.finder.GetNearestWalkableGrid(0, 0, x, y, 1));
}

TEST(AStarPathFinder, PoolsKeepTheirCapacitiesAndHeldPointsStayValid) {
    // The pools are shared by the whole process, so they are emptied to make the counts below
    // depend on this search alone.
    auto& points = Framework::ObjectPool<AStarPathPoint>::Instance();
    auto& nodes = Framework::ObjectPool<Framework::AStarPathNode>::Instance();
    points.ClearObjects();
    nodes.ClearObjects();
    std::vector<std::string> rows(1, std::string(60, '.'));
    rows.push_back(std::string(60, '#'));
    rows[1][59] = '.';
    Fixture fx(rows);
    // A winding raw path of 60 points: more than the point pool keeps.
    ASSERT_TRUE(fx.finder.RealFind(0, 0, 59, 1, fx.result));
    // 59 steps along row 0 and one down: the diagonal into (59,1) would cut the blocked corner at
    // (58,1).
    ASSERT_EQ(fx.result.Length(), 60);
    EXPECT_LE(nodes.GetObjectCount(), 100);
    EXPECT_GT(nodes.GetObjectCount(), 0);
    auto held = fx.result.GetPathPoint(10);
    fx.result.Clear();
    // Clear hands back 60 points but the pool keeps 30. The held one keeps its coordinates: index
    // 10 is (11,0) because the path omits the start.
    EXPECT_EQ(points.GetObjectCount(), 30);
    EXPECT_EQ(std::make_pair(held->gridX, held->gridY), std::make_pair(11, 0));
    EXPECT_EQ(fx.result.GetPathPoint(0), nullptr);
    EXPECT_EQ(fx.result.GetPathPoint(-1), nullptr);
}

// --- against an independent search ---------------------------------------------------------

constexpr int kSize = 64;
const int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
const int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

bool Open(const std::vector<std::vector<bool>>& g, int x, int y) {
    // The bounds are tested before indexing, since a neighbour of an edge cell can be -1 or 64.
    return x >= 0 && y >= 0 && x < kSize && y < kSize && g[y][x];
}
bool StepAllowed(const std::vector<std::vector<bool>>& g, int x, int y, int d) {
    const int nx = x + kDx[d], ny = y + kDy[d];
    if (!Open(g, nx, ny)) return false;
    // A diagonal step needs both orthogonal cells beside it open, the same corner rule the finder
    // must obey.
    return kDx[d] == 0 || kDy[d] == 0 || (Open(g, nx, y) && Open(g, x, ny));
}

// Optimal cost from (sx, sy) to every cell, infinity where unreachable.
std::vector<double> Dijkstra(const std::vector<std::vector<bool>>& g, int sx, int sy) {
    std::vector<double> dist(kSize * kSize, INFINITY);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    dist[sy * kSize + sx] = 0;
    q.push({0, sy * kSize + sx});
    while (!q.empty()) {
        auto [d, at] = q.top();
        q.pop();
        // A cell is queued again whenever its cost drops, so older, dearer entries are skipped
        // here.
        if (d > dist[at]) continue;
        const int x = at % kSize, y = at / kSize;
        for (int i = 0; i < 8; ++i) {
            if (!StepAllowed(g, x, y, i)) continue;
            const int next = (y + kDy[i]) * kSize + x + kDx[i];
            const double nd = d + (kDx[i] != 0 && kDy[i] != 0 ? std::sqrt(2.0) : 1.0);
            if (nd < dist[next]) {
                dist[next] = nd;
                q.push({nd, next});
            }
        }
    }
    return dist;
}

TEST(AStarPathFinder, RawPathsAgreeWithAnIndependentSearchOnSeededMaps) {
    std::mt19937 rng(20261227);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::vector<bool>> g(kSize, std::vector<bool>(kSize));
        // The wall probability cycles through 0.1, 0.2, 0.3 and 0.4.
        const double blocked = 0.1 + 0.3 * (round % 4) / 3.0;
        std::bernoulli_distribution wall(blocked);
        auto map = MapData::New();
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                g[y][x] = !wall(rng);
                if (g[y][x]) map->SetWalkable(x, y);
            }
        }
        std::uniform_int_distribution<int> cell(0, kSize - 1);
        int sx, sy, ex, ey;
        do {
            sx = cell(rng), sy = cell(rng), ex = cell(rng), ey = cell(rng);
        } while (!g[sy][sx] || !g[ey][ex] || (sx == ex && sy == ey));

        AStarPathFinder finder;
        finder.SetMapData(map);
        AStarPathResult result;
        const bool found = finder.RealFind(sx, sy, ex, ey, result);
        const double optimal = Dijkstra(g, sx, sy)[ey * kSize + ex];
        ASSERT_EQ(found, std::isfinite(optimal)) << "round " << round;
        if (!found) {
            EXPECT_EQ(result.Length(), 0);
            continue;
        }
        // The raw path omits the start, so the walk begins there and checks each step from the
        // cell before it.
        int x = sx, y = sy;
        double cost = 0;
        for (const auto& p : *result.GetPoints()) {
            int d = 0;
            while (d < 8 && !(x + kDx[d] == p->gridX && y + kDy[d] == p->gridY)) ++d;
            ASSERT_LT(d, 8) << "round " << round << ": not 8-adjacent";
            ASSERT_TRUE(StepAllowed(g, x, y, d)) << "round " << round << ": blocked or cut corner";
            cost += kDx[d] != 0 && kDy[d] != 0 ? std::sqrt(2.0) : 1.0;
            x = p->gridX;
            y = p->gridY;
        }
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(ex, ey));
        // Only a lower bound is checked: a raw path may cost more than the optimum but never less.
        // The margin absorbs rounding from summing in a different order.
        EXPECT_GE(cost + 1e-4, optimal);
    }
}

}  // namespace
