// Eight-connected grid paths over an IAStarMapData: the end is first moved along the line toward
// the start onto a walkable cell, the search weighs the straight-line distance to the end twice
// (f = g + 2·distance), accepts the end when it is popped, never cuts a corner, and the path is
// then trimmed by a target range and thinned to the cells where the walk turns.
//
// Arithmetic follows the game's other clients bit for bit: single-precision floats, squares
// summed in 64-bit integers, t/len computed first and rounded half to even.
// Main thread only; nodes and points come from the program-wide pools of their types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ObjectPool.h"
#include "engine/Type.h"
#include "world/MapData.h"

namespace Framework {

class AStarPathNode : public IPoolableObject {
public:
    int gridX = 0;
    int gridY = 0;
    float g = 0.0f;
    float f = 0.0f;
    AStarPathNode* parent = nullptr;  // another node of the same search, owned by the finder

    void Reset() override;

private:
    friend class AStarPathFinder;
    // Where the node stands in the current search; replaces the scan of the open heap with the
    // same answers.
    enum class State : std::uint8_t { New, Open, Closed };
    State state = State::New;
};

class AStarPathPoint : public engine::Typed, public IPoolableObject {
    KIV_TYPE(AStarPathPoint, engine::Typed, "Framework.AStarPathPoint")

    int gridX = 0;
    int gridY = 0;

    void Reset() override;

    // Points are shared with scripts. A shared point goes back to the point pool when its last
    // holder lets it go, so a point a script still holds after a Clear stays valid.
    static std::shared_ptr<AStarPathPoint> New();
    static std::shared_ptr<AStarPathPoint> FromPool();

    std::string ToString() const;

private:
    static std::shared_ptr<AStarPathPoint> Share(std::unique_ptr<AStarPathPoint> point);
    friend class AStarPathResult;
    bool returnToPool_ = true;
};

using AStarPathPointPtr = std::shared_ptr<AStarPathPoint>;
using AStarPathPoints = std::shared_ptr<std::vector<AStarPathPointPtr>>;

class AStarPathResult : public engine::Typed {
    KIV_TYPE(AStarPathResult, engine::Typed, "Framework.AStarPathResult")

    static std::shared_ptr<AStarPathResult> New() { return std::make_shared<AStarPathResult>(); }

    void Add(AStarPathPointPtr point);
    void Reverse();
    int Length() const { return static_cast<int>(_pathList->size()); }
    // The live list itself.
    const AStarPathPoints& GetPoints() const { return _pathList; }
    // The point, or null outside 0..Length-1.
    AStarPathPointPtr GetPathPoint(int index) const;
    // Gives every point back to the point pool and empties the list.
    void Clear();
    // Removes the last `count` points without giving them back to the pool.
    void DropLast(int count);
    // Removes the points at the given indices, giving them back to the pool.
    void RemoveExcept(const std::unordered_set<int>& kept);

    std::string ToString() const;

private:
    AStarPathPoints _pathList = std::make_shared<std::vector<AStarPathPointPtr>>();
};

class AStarPathFinder : public engine::Typed {
    KIV_TYPE(AStarPathFinder, engine::Typed, "Framework.AStarPathFinder")

    static constexpr float HV_COST = 1.0f;
    static constexpr float DIAGONAL_COST = 1.4142135f;

    AStarPathFinder();
    ~AStarPathFinder() override;
    AStarPathFinder(const AStarPathFinder&) = delete;
    AStarPathFinder& operator=(const AStarPathFinder&) = delete;

    static std::shared_ptr<AStarPathFinder> New() { return std::make_shared<AStarPathFinder>(); }

    void SetMapData(std::shared_ptr<IAStarMapData> mapData) { _mapData = std::move(mapData); }
    const std::shared_ptr<IAStarMapData>& GetMapData() const { return _mapData; }

    // Fills `pathResult` with the cells to walk through, the end last and the start left out.
    // False, with the result untouched, when start equals end, when no walkable cell lies on the
    // line from the end toward the start, or when the end cannot be reached. A negative range
    // counts as 0. Without a map: std::logic_error.
    bool Find(int startX, int startY, int endX, int endY, AStarPathResult& pathResult, int targetRange);

    // The search alone, from start to an end that is taken as it is.
    bool RealFind(int startX, int startY, int endX, int endY, AStarPathResult& pathResult);
    bool IsDirectWalkable(int startX, int startY, int endX, int endY) const;
    bool GetNearestWalkbaleGridInLine(int startX, int startY, int endX, int endY, int& newEndX, int& newEndY) const;
    // The cell itself when walkable, else the first walkable cell on rings 1..maxSearchCycle.
    bool GetNearestWalkableGrid(int gridX, int gridY, int& newX, int& newY, int maxSearchCycle) const;
    void OptimizePath(int startX, int startY, AStarPathResult& pathResult);
    static void GetPathInTargetRange(AStarPathResult& pathResult, int range);

    // The neighbour offsets, visited in index order; scripts may replace them with lists of at
    // least eight entries.
    const std::shared_ptr<std::vector<int>>& dx() const { return dx_; }
    const std::shared_ptr<std::vector<int>>& dy() const { return dy_; }
    void SetDx(std::shared_ptr<std::vector<int>> values);
    void SetDy(std::shared_ptr<std::vector<int>> values);

    std::string ToString() const { return GetType().FullName(); }

private:
    AStarPathNode* GetOrCreateNode(int x, int y);
    void ReturnNodes();
    bool Walkable(int x, int y) const { return _mapData->IsWalkable(x, y); }
    static std::int64_t Key(int x, int y) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 |
                                         static_cast<std::uint32_t>(y));
    }

    std::shared_ptr<IAStarMapData> _mapData;
    std::shared_ptr<std::vector<int>> dx_;
    std::shared_ptr<std::vector<int>> dy_;
    std::unordered_map<std::int64_t, std::unique_ptr<AStarPathNode>> _nodesDict;
    std::unordered_set<int> _optimizePointSet;
};

}  // namespace Framework
