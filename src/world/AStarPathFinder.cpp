/*
 * Finds a walkable route between two grid cells and reduces it to the points where the walk turns.
 * Find moves a blocked end onto walkable ground, RealFind runs a weighted A* over pooled nodes and
 * appends the cells to the caller's result, GetPathInTargetRange cuts the tail and OptimizePath
 * thins the rest. Nodes belong to one search and go back to their pool before RealFind returns,
 * while points are shared and outlive it. Map data must be set first, and the result should come
 * in empty, because RealFind reverses the whole list after appending.
 */
#include "world/AStarPathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "core/CLogger.h"
#include "core/UHeap.h"

namespace Framework {

namespace {

// Distance in single precision from the squares summed exactly (128 bits: script coordinates may
// span the whole int range, so even 64 bits could overflow).
float Length(long long dx, long long dy) {
    const __int128 sum = static_cast<__int128>(dx) * dx + static_cast<__int128>(dy) * dy;
    return std::sqrt(static_cast<float>(sum));
}

// Round half to even, as the other clients do; the default rounding mode gives exactly that.
long long Round(float v) { return static_cast<long long>(std::nearbyint(v)); }

// Narrows a wide coordinate pair to int. On false cx and cy stay as they were, and callers treat
// the cell as one that cannot be walked.
bool ToCell(long long x, long long y, int& cx, int& cy) {
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max() ||
        y < std::numeric_limits<int>::min() || y > std::numeric_limits<int>::max()) {
        return false;
    }
    cx = static_cast<int>(x);
    cy = static_cast<int>(y);
    return true;
}

// Sample t of the line from (ox, oy) along (ddx, ddy) of length len: the origin plus the rounded
// offset, t/len taken first. A line of length 0 is the origin alone.
bool LineCell(int ox, int oy, long long ddx, long long ddy, float len, int t, int& cx, int& cy) {
    const float ratio = len > 0.0f ? static_cast<float>(t) / len : 0.0f;
    return ToCell(ox + Round(static_cast<float>(ddx) * ratio), oy + Round(static_cast<float>(ddy) * ratio), cx, cy);
}

std::shared_ptr<std::vector<int>> Offsets(std::initializer_list<int> values) {
    return std::make_shared<std::vector<int>>(values);
}

// RealFind reads indices 0 to 7 without a check, so a null or shorter list is refused here. The
// throw comes before the setter assigns, so the finder keeps its old offsets.
void RequireEight(const std::shared_ptr<std::vector<int>>& values, const char* name) {
    if (!values || values->size() < 8) {
        throw std::invalid_argument(std::string("AStarPathFinder.") + name +
                                    " needs at least eight offsets, one per direction");
    }
}

}  // namespace

// --- nodes and points -----------------------------------------------------------------------

void AStarPathNode::Reset() {
    g = 0.0f;
    f = 0.0f;
    gridX = 0;
    gridY = 0;
    parent = nullptr;
    // A node reused with an old Open or Closed state would look already visited to RealFind and
    // would not be pushed onto the heap.
    state = State::New;
}

// Leaves returnToPool_ alone: scripts can call Reset on a point that still sits in a path, and
// that must not change where the point ends up.
void AStarPathPoint::Reset() {
    gridX = 0;
    gridY = 0;
}

std::shared_ptr<AStarPathPoint> AStarPathPoint::Share(std::unique_ptr<AStarPathPoint> point) {
    point->returnToPool_ = true;
    return std::shared_ptr<AStarPathPoint>(point.release(), [](AStarPathPoint* p) {
        // The unique_ptr takes ownership first, so a point that is not handed to the pool is
        // deleted at the end of this scope. The flag is read only now, when the last holder has
        // let go.
        std::unique_ptr<AStarPathPoint> owned(p);
        if (owned->returnToPool_) ObjectPool<AStarPathPoint>::Instance().DisposeObject(std::move(owned));
    });
}

std::shared_ptr<AStarPathPoint> AStarPathPoint::New() { return Share(std::make_unique<AStarPathPoint>()); }

std::shared_ptr<AStarPathPoint> AStarPathPoint::FromPool() {
    return Share(ObjectPool<AStarPathPoint>::Instance().GetObject());
}

std::string AStarPathPoint::ToString() const {
    return "(" + std::to_string(gridX) + "," + std::to_string(gridY) + ")";
}

// --- results --------------------------------------------------------------------------------

void AStarPathResult::Add(AStarPathPointPtr point) {
    // OptimizePath dereferences the points without a check, so null is turned away here.
    if (!point) throw std::invalid_argument("AStarPathResult.Add: the point is null");
    _pathList->push_back(std::move(point));
}

void AStarPathResult::Reverse() { std::reverse(_pathList->begin(), _pathList->end()); }

AStarPathPointPtr AStarPathResult::GetPathPoint(int index) const {
    if (index < 0 || index > Length() - 1) return nullptr;
    return (*_pathList)[static_cast<std::size_t>(index)];
}

void AStarPathResult::Clear() { _pathList->clear(); }

void AStarPathResult::DropLast(int count) {
    auto& list = *_pathList;
    // Clamps the count to 0..size. With 5 points and a count of 2, indices 3 and 4 are dropped.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), list.size());
    for (std::size_t i = list.size() - n; i < list.size(); ++i) {
        // Must happen before the resize, which may release the last reference and run the deleter
        // that reads this flag.
        if (list[i]) list[i]->returnToPool_ = false;
    }
    list.resize(list.size() - n);
}

void AStarPathResult::RemoveExcept(const std::unordered_set<int>& kept) {
    auto& list = *_pathList;
    // The set names the indices to keep. Going from back to front means an erase shifts only
    // entries already visited; with 5 points and {1, 4} kept, it erases 3, 2 and 0. Set entries
    // outside the list match nothing.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (kept.count(i) == 0) list.erase(list.begin() + i);
    }
}

std::string AStarPathResult::ToString() const {
    std::string text = GetType().FullName() + "[";
    for (std::size_t i = 0; i < _pathList->size(); ++i) {
        if (i > 0) text += ",";
        text += (*_pathList)[i] ? (*_pathList)[i]->ToString() : "null";
    }
    return text + "]";
}

// --- the finder -----------------------------------------------------------------------------

AStarPathFinder::AStarPathFinder()
    : dx_(Offsets({-1, 0, 1, 1, 1, 0, -1, -1})), dy_(Offsets({-1, -1, -1, 0, 1, 1, 1, 0})) {
    // The pools are shared by the whole program, so each new finder sets the same capacities
    // again.
    ObjectPool<AStarPathNode>::Instance().SetCapacity(100);
    ObjectPool<AStarPathPoint>::Instance().SetCapacity(30);
}

AStarPathFinder::~AStarPathFinder() { ReturnNodes(); }

void AStarPathFinder::SetDx(std::shared_ptr<std::vector<int>> values) {
    RequireEight(values, "dx");
    dx_ = std::move(values);
}

void AStarPathFinder::SetDy(std::shared_ptr<std::vector<int>> values) {
    RequireEight(values, "dy");
    dy_ = std::move(values);
}

bool AStarPathFinder::Find(int startX, int startY, int endX, int endY, AStarPathResult& pathResult, int targetRange) {
    if (!_mapData) throw std::logic_error("AStarPathFinder.Find: no map data was set (SetMapData)");
    if (startX == endX && startY == endY) return false;
    int newEndX = endX;
    int newEndY = endY;
    if (!GetNearestWalkbaleGridInLine(startX, startY, endX, endY, newEndX, newEndY)) return false;
    if (!RealFind(startX, startY, newEndX, newEndY, pathResult)) return false;
    int range = std::max(targetRange, 0);
    if (newEndX != endX || newEndY != endY) {
        // The end has already moved closer by this many cells, counted on the larger axis, so the
        // range shrinks by as much. An end moved from (10,10) to (8,9) gives 2, and a target range
        // of 3 leaves 1.
        const long long moved = std::max(std::llabs(static_cast<long long>(newEndX) - endX),
                                         std::llabs(static_cast<long long>(newEndY) - endY));
        range = static_cast<int>(std::max<long long>(range - moved, 0));
    }
    // Trim before thinning: the range counts single cells, and after OptimizePath one point may
    // stand for a long run of them.
    GetPathInTargetRange(pathResult, range);
    OptimizePath(startX, startY, pathResult);
    return true;
}

bool AStarPathFinder::GetNearestWalkbaleGridInLine(int startX, int startY, int endX, int endY, int& newEndX,
                                                   int& newEndY) const {
    if (Walkable(endX, endY)) {
        newEndX = endX;
        newEndY = endY;
        return true;
    }
    const long long ddx = static_cast<long long>(startX) - endX;
    const long long ddy = static_cast<long long>(startY) - endY;
    const float len = Length(ddx, ddy);
    // Walks from the blocked end toward the start, so the first hit is the walkable sample nearest
    // the end. It begins at 1 because the end itself was tested above; without a hit the outputs
    // stay untouched.
    for (int t = 1; static_cast<float>(t) < len + 1.0f; ++t) {
        int x = 0;
        int y = 0;
        if (LineCell(endX, endY, ddx, ddy, len, t, x, y) && Walkable(x, y)) {
            newEndX = x;
            newEndY = y;
            return true;
        }
    }
    return false;
}

bool AStarPathFinder::GetNearestWalkableGrid(int gridX, int gridY, int& newX, int& newY, int maxSearchCycle) const {
    if (Walkable(gridX, gridY)) {
        newX = gridX;
        newY = gridY;
        return true;
    }
    for (int i = 1; i <= maxSearchCycle; ++i) {
        for (long long x = static_cast<long long>(gridX) - i; x <= static_cast<long long>(gridX) + i; ++x) {
            // Only the border of the square is visited: the two outer columns in full, the inner
            // ones just at top and bottom through the step of 2i. For i = 2 that is 5 + 3·2 + 5 =
            // 16 cells. The first hit in this order wins, even if another cell of the ring is
            // closer.
            const bool outer = x == static_cast<long long>(gridX) - i || x == static_cast<long long>(gridX) + i;
            for (long long y = static_cast<long long>(gridY) - i; y <= static_cast<long long>(gridY) + i;
                 y += outer ? 1 : 2LL * i) {
                int cx = 0;
                int cy = 0;
                if (ToCell(x, y, cx, cy) && Walkable(cx, cy)) {
                    newX = cx;
                    newY = cy;
                    return true;
                }
            }
        }
    }
    return false;
}

bool AStarPathFinder::IsDirectWalkable(int startX, int startY, int endX, int endY) const {
    const long long ddx = static_cast<long long>(endX) - startX;
    const long long ddy = static_cast<long long>(endY) - startY;
    const float len = Length(ddx, ddy);
    // The bound len + 1 lets sampling run past a fractional length instead of stopping short. From
    // (0,0) to (4,2), len is about 4.47 and t = 0..5 gives (0,0), (1,0), (2,1), (3,1), (4,2),
    // (4,2). The starting cell is tested too.
    for (int t = 0; static_cast<float>(t) < len + 1.0f; ++t) {
        int x = 0;
        int y = 0;
        if (!LineCell(startX, startY, ddx, ddy, len, t, x, y) || !Walkable(x, y)) return false;
    }
    return true;
}

AStarPathNode* AStarPathFinder::GetOrCreateNode(int x, int y) {
    // One node per cell, which lets RealFind compare nodes by pointer. Only the coordinates are
    // set here, so a pooled node has to arrive in its Reset state. The returned pointer survives a
    // rehash, since the map stores owning pointers, but not ReturnNodes.
    auto& slot = _nodesDict[Key(x, y)];
    if (!slot) {
        slot = ObjectPool<AStarPathNode>::Instance().GetObject();
        slot->gridX = x;
        slot->gridY = y;
    }
    return slot.get();
}

void AStarPathFinder::ReturnNodes() {
    auto& pool = ObjectPool<AStarPathNode>::Instance();
    for (auto& [key, node] : _nodesDict) pool.DisposeObject(std::move(node));
    _nodesDict.clear();
}

bool AStarPathFinder::RealFind(int startX, int startY, int endX, int endY, AStarPathResult& pathResult) {
    if (!_mapData) throw std::logic_error("AStarPathFinder.RealFind: no map data was set (SetMapData)");
    // Copies, so one search works with the same offsets throughout even if the shared lists change
    // meanwhile.
    const std::vector<int> dx = *dx_;
    const std::vector<int> dy = *dy_;
    UHeap<AStarPathNode*> open([](AStarPathNode* const& a, AStarPathNode* const& b) { return a->f < b->f; });

    AStarPathNode* start = GetOrCreateNode(startX, startY);
    AStarPathNode* end = GetOrCreateNode(endX, endY);
    start->g = 0.0f;

    AStarPathNode* current = start;
    // The end counts as reached when it leaves the heap, not when first seen, so its parent can
    // still improve until then. If start and end are the same cell, the loop is skipped and the
    // search succeeds without adding points.
    while (current != end) {
        const int cx = current->gridX;
        const int cy = current->gridY;
        for (int i = 0; i < 8; ++i) {
            int nx = 0;
            int ny = 0;
            if (!ToCell(static_cast<long long>(cx) + dx[i], static_cast<long long>(cy) + dy[i], nx, ny)) continue;
            if (!Walkable(nx, ny)) continue;
            // A diagonal step needs both cells beside it free: going from (5,5) to (6,6) requires
            // (6,5) and (5,6).
            if (dx[i] != 0 && dy[i] != 0 && (!Walkable(nx, cy) || !Walkable(cx, ny))) continue;
            const float step = std::llabs(static_cast<long long>(dx[i])) == std::llabs(static_cast<long long>(dy[i]))
                                   ? DIAGONAL_COST
                                   : HV_COST;
            const float g = current->g + step;
            // Doubling the distance pulls the search toward the end, at the price that the route
            // need not be the shortest. With the end at (4,4), cell (0,1) reached from (0,0) gets
            // 1 + 2·5 = 11, while (1,1) gets about 1.41 + 8.49 = 9.9.
            const float f = g + 2.0f * Length(static_cast<long long>(nx) - endX, static_cast<long long>(ny) - endY);
            AStarPathNode* node = GetOrCreateNode(nx, ny);
            if (node->state != AStarPathNode::State::New) {
                // Updated in place: an open node keeps its heap position, a closed one stays closed.
                if (f < node->f) {
                    node->g = g;
                    node->f = f;
                    node->parent = current;
                }
            } else {
                node->g = g;
                node->f = f;
                node->parent = current;
                node->state = AStarPathNode::State::Open;
                open.push(node);
            }
        }
        current->state = AStarPathNode::State::Closed;
        if (open.empty()) {
            CLogger::Log("Cannot find a path!(" + std::to_string(startX) + "," + std::to_string(startY) + ")-->(" +
                         std::to_string(endX) + "," + std::to_string(endY) + ").");
            ReturnNodes();
            return false;
        }
        current = open.top();
        open.pop();
        // Out of the heap and not yet closed: a node popped is neither until it is expanded.
        if (current->state == AStarPathNode::State::Open) current->state = AStarPathNode::State::New;
    }

    // Follows the parents back from the end, so the points come out in reverse order and the start
    // is left out. Coordinates are copied because the nodes leave in ReturnNodes.
    for (AStarPathNode* node = end; node != nullptr && node != start; node = node->parent) {
        AStarPathPointPtr point = AStarPathPoint::FromPool();
        point->gridX = node->gridX;
        point->gridY = node->gridY;
        pathResult.Add(std::move(point));
    }
    pathResult.Reverse();
    ReturnNodes();
    return true;
}

void AStarPathFinder::GetPathInTargetRange(AStarPathResult& pathResult, int range) {
    // A range that covers the whole path empties it, and Find still returns true: 5 points with
    // range 2 leave 3, with range 5 none.
    if (range >= pathResult.Length()) {
        pathResult.DropLast(pathResult.Length());
    } else {
        pathResult.DropLast(range);
    }
}

void AStarPathFinder::OptimizePath(int startX, int startY, AStarPathResult& pathResult) {
    const int n = pathResult.Length();
    const auto& points = *pathResult.GetPoints();
    if (n > 1) {
        int anchorX = startX;
        int anchorY = startY;
        for (int i = 0; i <= n - 2; ++i) {
            const AStarPathPoint& next = *points[static_cast<std::size_t>(i + 1)];
            // Point i is kept when the anchor has no clear line to point i + 1, and it becomes the
            // new anchor. If the start sees points 0 to 2 but not 3, and point 2 sees 4, a path of
            // 5 points shrinks to 2 and 4.
            if (!IsDirectWalkable(anchorX, anchorY, next.gridX, next.gridY)) {
                _optimizePointSet.insert(i);
                anchorX = points[static_cast<std::size_t>(i)]->gridX;
                anchorY = points[static_cast<std::size_t>(i)]->gridY;
            }
        }
    }
    // The final point stays in every case. For an empty path this inserts -1, which matches no
    // index.
    _optimizePointSet.insert(n - 1);
    pathResult.RemoveExcept(_optimizePointSet);
    _optimizePointSet.clear();
}

}  // namespace Framework
