// The grid path-finding package stand-in: a manager component that owns graphs and a queue of
// path requests, computes a few queued paths each frame (in queue order) over its first scanned
// grid graph and calls each path's completion handler; pooled path objects; a debug component
// that remembers the paths it was asked to draw.
//
// Grid graphs are width × depth square nodes of `nodeSize` world units, centred on `center` in the
// x-z plane; every node is walkable unless marked otherwise. Paths move between the eight
// neighbours without cutting a blocked corner; `vectorPath` holds the node centres from the node
// nearest the start to the node nearest the end. A path fails (error set, `errorLog` telling why,
// no points) when no grid graph is scanned, when the node nearest an end point is blocked, or when
// the end cannot be reached. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace mw::pathgrid {

class NavGraph {
public:
    virtual ~NavGraph() = default;
    // Rebuilds the graph's nodes.
    virtual void Scan() = 0;
    bool scanned() const { return scanned_; }
    int scanCount() const { return scanCount_; }

protected:
    bool scanned_ = false;
    int scanCount_ = 0;
};

class GridGraph : public NavGraph {
public:
    int width() const { return width_; }
    int depth() const { return depth_; }
    float nodeSize() const { return nodeSize_; }
    engine::Vector3 center{};

    // A new size drops the scanned nodes and the blocked marks; sizes below 1 count as 1, a node
    // size that is not positive as 1.
    void SetDimensions(int width, int depth, float nodeSize);
    // Marks a node (taken into account at the next scan); outside the grid nothing happens.
    void SetWalkable(int x, int z, bool walkable);
    void Scan() override;

    // After a scan: whether the node is walkable (false outside the grid).
    bool Walkable(int x, int z) const;
    engine::Vector3 NodePosition(int x, int z) const;
    // The node nearest to a world point (clamped to the grid).
    void NearestNode(engine::Vector3 point, int& x, int& z) const;

private:
    int width_ = 10;
    int depth_ = 10;
    float nodeSize_ = 1.0f;
    std::vector<bool> blocked_;
    std::vector<bool> walkable_;  // scanned state, width × depth
};

// Free-standing nodes linked by the scene's tools; the package never plans over them here.
class PointGraph : public NavGraph {
public:
    std::vector<engine::Vector3> nodes;
    void Scan() override;
};

class Path : public std::enable_shared_from_this<Path> {
public:
    using OnPathDelegate = std::function<void(Path&)>;

    // A path from the pool (or a new one) from `start` to `end`, calling `callback` when done.
    static std::shared_ptr<Path> Construct(engine::Vector3 start, engine::Vector3 end, OnPathDelegate callback);

    engine::Vector3 startPoint{};
    engine::Vector3 endPoint{};
    OnPathDelegate callback;

    bool error() const { return error_; }
    const std::string& errorLog() const { return errorLog_; }
    const std::vector<engine::Vector3>& vectorPath() const { return vectorPath_; }
    // Whether the manager has computed it.
    bool computed() const { return computed_; }
    bool pooled() const { return pooled_; }

private:
    friend class PathFinder;
    friend class PathPool;
    void Fail(std::string why);
    void Reset();

    bool error_ = false;
    bool computed_ = false;
    bool pooled_ = false;
    std::string errorLog_;
    std::vector<engine::Vector3> vectorPath_;
};

// The program-wide pool of idle paths, with counts for tests and statistics.
class PathPool {
public:
    PathPool() = delete;
    static std::shared_ptr<Path> Claim();
    // Resets the path and keeps it for the next Claim; a path already in the pool is ignored.
    static void Release(const std::shared_ptr<Path>& path);
    static int idleCount();
    static int createdCount();
    static int releasedCount();
    static void ResetForTesting();
};

class PathDebugDraw : public engine::Component {
    KIV_TYPE(PathDebugDraw, engine::Component, "Pathgrid.PathDebugDraw")

    void DrawPath(const Path& path) { drawnPaths.push_back(path.vectorPath()); }
    std::vector<std::vector<engine::Vector3>> drawnPaths;
};

class PathFinder : public engine::Component {
    KIV_TYPE(PathFinder, engine::Component, "Pathgrid.PathFinder")

    // The manager that woke last and is not destroyed, or null.
    static PathFinder* active();

    GridGraph& AddGridGraph();
    PointGraph& AddPointGraph();
    // Graphs in the order they were added; a removed graph leaves an empty slot.
    const std::vector<std::unique_ptr<NavGraph>>& graphs() const { return graphs_; }
    void RemoveGraph(int index);

    // Scans every graph; a failure is thrown as std::runtime_error after the graphs before it
    // were scanned.
    void Scan();
    // Marks the graphs inside a world box for an update (remembered, in call order).
    void UpdateGraphs(engine::Bounds bounds) { updatedBounds_.push_back(bounds); }
    const std::vector<engine::Bounds>& updatedBounds() const { return updatedBounds_; }

    // Queues a path at the back of the queue.
    void StartPath(std::shared_ptr<Path> path);
    int queuedCount() const { return static_cast<int>(queue_.size()); }
    // How many queued paths are computed per frame.
    int pathsPerFrame = 3;

    // Test control: the next Scan throws with this message.
    void FailNextScan(std::string message) { scanFailure_ = std::move(message); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Compute(Path& path) const;

    std::vector<std::unique_ptr<NavGraph>> graphs_;
    std::vector<engine::Bounds> updatedBounds_;
    std::deque<std::shared_ptr<Path>> queue_;
    std::string scanFailure_;
};

}  // namespace mw::pathgrid
