/*
 * Plans eight-way paths over a grid with an A* search, a few requests per frame. Construct takes a
 * path from the pool and StartPath queues it; Update then computes it and calls its callback with
 * either points or an error. A grid must be scanned before that: SetDimensions drops the scanned
 * state, and blocked marks reach the planner only through Scan. The pool and the active manager
 * are function-local statics shared by the whole program. Update does not return a finished path
 * to the pool; that takes a call to PathPool::Release.
 */
#include "middleware/pathgrid/PathGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>

#include "engine/Debug.h"

namespace mw::pathgrid {

// --- graphs ---------------------------------------------------------------------------------

void GridGraph::SetDimensions(int width, int depth, float nodeSize) {
    // Sizes of at least 1 keep count - 1 in NearestNode from going negative, and a positive finite
    // node size keeps its division valid.
    width_ = std::max(1, width);
    depth_ = std::max(1, depth);
    nodeSize_ = nodeSize > 0 && std::isfinite(nodeSize) ? nodeSize : 1.0f;
    blocked_.clear();
    walkable_.clear();
    scanned_ = false;
}

void GridGraph::SetWalkable(int x, int z, bool walkable) {
    if (x < 0 || z < 0 || x >= width_ || z >= depth_) return;
    // Allocated at the first mark; later calls keep the marks, as the size changes only in
    // SetDimensions, which clears them. With width 10, node (3, 2) is entry 2 * 10 + 3 = 23.
    blocked_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_), false);
    blocked_[static_cast<std::size_t>(z) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = !walkable;
}

void GridGraph::Scan() {
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_);
    walkable_.assign(n, true);
    for (std::size_t i = 0; i < blocked_.size() && i < n; ++i) walkable_[i] = !blocked_[i];
    scanned_ = true;
    ++scanCount_;
}

bool GridGraph::Walkable(int x, int z) const {
    // The bounds test lets Compute ask about neighbours at -1 or one past the edge without
    // checking first.
    if (!scanned_ || x < 0 || z < 0 || x >= width_ || z >= depth_) return false;
    return walkable_[static_cast<std::size_t>(z) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

engine::Vector3 GridGraph::NodePosition(int x, int z) const {
    // Shifts by half the grid so that it is centred: with width 10 and node size 1, x = 0 lies at
    // -4.5 and x = 9 at +4.5 from the center.
    return center + engine::Vector3{(static_cast<float>(x) + 0.5f - static_cast<float>(width_) * 0.5f) * nodeSize_, 0,
                                    (static_cast<float>(z) + 0.5f - static_cast<float>(depth_) * 0.5f) * nodeSize_};
}

void GridGraph::NearestNode(engine::Vector3 point, int& x, int& z) const {
    auto cell = [&](float offset, float centre, int count) {
        // The inverse of NodePosition: with 10 nodes of size 1 around 0, an offset of 4.5 gives
        // floor(4.5 + 5) = 9.
        const float f = std::floor((offset - centre) / nodeSize_ + static_cast<float>(count) * 0.5f);
        if (!(f >= 0)) return 0;  // also NaN
        // Compared as floats before the cast, because converting a float beyond the range of int
        // is undefined.
        return f >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(f);
    };
    x = cell(point.x, center.x, width_);
    z = cell(point.z, center.z, depth_);
}

void PointGraph::Scan() {
    scanned_ = true;
    ++scanCount_;
}

// --- paths and their pool -------------------------------------------------------------------

void Path::Fail(std::string why) {
    error_ = true;
    errorLog_ = std::move(why);
    vectorPath_.clear();
}

void Path::Reset() {
    startPoint = endPoint = {};
    callback = nullptr;
    error_ = computed_ = false;
    errorLog_.clear();
    vectorPath_.clear();
}

namespace {

struct Pool {
    std::deque<std::shared_ptr<Path>> idle;
    int created = 0;
    int released = 0;
};

Pool& P() {
    static Pool p;
    return p;
}

}  // namespace

std::shared_ptr<Path> Path::Construct(engine::Vector3 start, engine::Vector3 end, OnPathDelegate callback) {
    // A claimed path is either new or was reset at its release, so only the request itself has to
    // be filled in.
    auto path = PathPool::Claim();
    path->startPoint = start;
    path->endPoint = end;
    path->callback = std::move(callback);
    return path;
}

std::shared_ptr<Path> PathPool::Claim() {
    Pool& p = P();
    if (p.idle.empty()) {
        ++p.created;
        return std::make_shared<Path>();
    }
    auto path = std::move(p.idle.front());
    p.idle.pop_front();
    path->pooled_ = false;
    return path;
}

void PathPool::Release(const std::shared_ptr<Path>& path) {
    // A second release would put the same object into the idle list twice and hand it to two
    // claimers.
    if (!path || path->pooled_) return;
    path->Reset();
    path->pooled_ = true;
    ++P().released;
    P().idle.push_back(path);
}

int PathPool::idleCount() { return static_cast<int>(P().idle.size()); }
int PathPool::createdCount() { return P().created; }
int PathPool::releasedCount() { return P().released; }
void PathPool::ResetForTesting() { P() = Pool{}; }

// --- the manager ----------------------------------------------------------------------------

namespace {

engine::Ref<PathFinder>& Active() {
    static engine::Ref<PathFinder> active;
    return active;
}

}  // namespace

PathFinder* PathFinder::active() { return Active().Get(); }

void PathFinder::Awake() { Active() = engine::Ref<PathFinder>(this); }

void PathFinder::OnDestroy() {
    // Destroying an older manager must not unset a newer one that has taken its place.
    if (Active().Get() == this) Active().Reset();
}

GridGraph& PathFinder::AddGridGraph() {
    auto g = std::make_unique<GridGraph>();
    // The graph lives on the heap, so this reference survives growth of the vector and ends only
    // when the graph is removed or the manager goes.
    GridGraph& ref = *g;
    graphs_.push_back(std::move(g));
    return ref;
}

PointGraph& PathFinder::AddPointGraph() {
    auto g = std::make_unique<PointGraph>();
    PointGraph& ref = *g;
    graphs_.push_back(std::move(g));
    return ref;
}

void PathFinder::RemoveGraph(int index) {
    // The slot stays as null so that the indices of later graphs do not shift; loops over graphs_
    // have to allow for it.
    if (index >= 0 && index < static_cast<int>(graphs_.size())) graphs_[static_cast<std::size_t>(index)].reset();
}

void PathFinder::Scan() {
    if (!scanFailure_.empty()) {
        // The message is used up before the throw, so one request fails one scan and the next runs
        // normally.
        std::string why = std::move(scanFailure_);
        scanFailure_.clear();
        throw std::runtime_error(why);
    }
    for (auto& g : graphs_) {
        if (g) g->Scan();
    }
}

void PathFinder::StartPath(std::shared_ptr<Path> path) {
    if (path) queue_.push_back(std::move(path));
}

void PathFinder::Update() {
    for (int i = 0; i < pathsPerFrame && !queue_.empty(); ++i) {
        // Taken off the queue before the callback runs, so a handler may call StartPath; its new
        // path may even be computed in this frame if the budget allows.
        std::shared_ptr<Path> path = std::move(queue_.front());
        queue_.pop_front();
        Compute(*path);
        if (!path->callback) continue;
        // One failing handler must not hold back the paths after it.
        try {
            path->callback(*path);
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        }
    }
}

void PathFinder::Compute(Path& path) const {
    path.computed_ = true;
    path.error_ = false;
    path.errorLog_.clear();
    path.vectorPath_.clear();
    const GridGraph* grid = nullptr;
    for (const auto& g : graphs_) {
        // The cast gives null for removed slots as well as for point graphs, so both are passed
        // over.
        if (const auto* gg = dynamic_cast<const GridGraph*>(g.get()); gg != nullptr && gg->scanned()) {
            grid = gg;
            break;
        }
    }
    if (grid == nullptr) return path.Fail("no grid graph has been scanned");
    int sx = 0, sz = 0, ex = 0, ez = 0;
    grid->NearestNode(path.startPoint, sx, sz);
    grid->NearestNode(path.endPoint, ex, ez);
    if (!grid->Walkable(sx, sz)) return path.Fail("the node nearest to the start is not walkable");
    if (!grid->Walkable(ex, ez)) return path.Fail("the node nearest to the end is not walkable");

    const int w = grid->width(), d = grid->depth();
    const auto index = [w](int x, int z) { return static_cast<std::size_t>(z) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(d);
    // An infinite cost means not reached yet; -1 in from means no predecessor, which ends the walk
    // back at the start node.
    std::vector<float> g(n, std::numeric_limits<float>::infinity());
    std::vector<int> from(n, -1);
    std::vector<bool> closed(n, false);
    // The cost of the way if nothing were blocked: 3 across and 1 down gives 3 + 0.414, one
    // diagonal and two straight steps. It never exceeds the real cost apart from rounding, so the
    // search can stop once the end is taken from the heap.
    const auto h = [&](int x, int z) {
        const float dx = static_cast<float>(std::abs(x - ex)), dz = static_cast<float>(std::abs(z - ez));
        return std::max(dx, dz) + (1.41421356f - 1.0f) * std::min(dx, dz);
    };
    using Item = std::pair<float, int>;
    // std::greater puts the lowest estimate on top; equal estimates are ordered by node index,
    // which keeps results repeatable.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    g[index(sx, sz)] = 0;
    open.push({h(sx, sz), static_cast<int>(index(sx, sz))});
    bool found = false;
    while (!open.empty()) {
        const int at = open.top().second;
        open.pop();
        const auto ua = static_cast<std::size_t>(at);
        // A node is pushed again whenever a cheaper way to it turns up, so older, dearer entries
        // are still in the heap and are skipped here.
        if (closed[ua]) continue;
        closed[ua] = true;
        const int x = at % w, z = at / w;
        if (x == ex && z == ez) {
            found = true;
            break;
        }
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dz == 0) continue;
                const int nx = x + dx, nz = z + dz;
                if (!grid->Walkable(nx, nz)) continue;
                // A diagonal step needs both straight neighbours free: going from (2, 2) to (3, 3)
                // requires (3, 2) and (2, 3).
                if (dx != 0 && dz != 0 && (!grid->Walkable(x + dx, z) || !grid->Walkable(x, z + dz))) continue;
                const std::size_t un = index(nx, nz);
                if (closed[un]) continue;
                const float cost = g[ua] + (dx != 0 && dz != 0 ? 1.41421356f : 1.0f);
                if (cost < g[un]) {
                    g[un] = cost;
                    from[un] = at;
                    open.push({cost + h(nx, nz), static_cast<int>(un)});
                }
            }
        }
    }
    if (!found) return path.Fail("the end cannot be reached from the start");
    // Follows the predecessors from end to start, hence the reversal below. When both are the same
    // node, the path has one point.
    for (int at = static_cast<int>(index(ex, ez)); at >= 0; at = from[static_cast<std::size_t>(at)]) {
        path.vectorPath_.push_back(grid->NodePosition(at % w, at / w));
    }
    std::reverse(path.vectorPath_.begin(), path.vectorPath_.end());
}

}  // namespace mw::pathgrid
