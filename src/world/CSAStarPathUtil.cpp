/*
 * Forwards script requests to the active path-finding manager and brings finished paths back to
 * their callbacks. StartPath files the callback under the path's address and queues the path;
 * OnPathComplete takes the entry out, delivers the points, draws the path and releases it. The
 * callbacks and the debug-draw component sit in one static State that all calls share.
 */
#include "world/CSAStarPathUtil.h"

#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/CLogger.h"
#include "engine/Object.h"
#include "middleware/pathgrid/PathGrid.h"

namespace Kiv {

namespace {

using mw::pathgrid::Path;
using mw::pathgrid::PathDebugDraw;
using mw::pathgrid::PathFinder;

struct State {
    // Keyed by the path object; the manager's queue (then the completion) keeps it alive.
    std::map<const Path*, CSAStarPathUtil::PathCallback> pathCallbackDict;
    engine::Ref<PathDebugDraw> drawPath;
};

State& S() {
    static State s;
    return s;
}

// Logs the missing manager under the operation's name and returns null, so callers only have to
// return.
PathFinder* Manager(const char* operation) {
    PathFinder* manager = PathFinder::active();
    if (manager == nullptr) {
        Framework::CLogger::LogError(std::string("CSAStarPathUtil.") + operation +
                                     ": there is no active path-finding manager");
    }
    return manager;
}

}  // namespace

void CSAStarPathUtil::Scan() {
    PathFinder* manager = Manager("Scan");
    if (manager == nullptr) return;
    try {
        manager->Scan();
    } catch (const std::exception& e) {
        Framework::CLogger::LogError(std::string("A* scan error\n") + e.what());
    }
    // Runs after a failed scan too, since the exception was caught above.
    State& s = S();
    if (!s.drawPath) s.drawPath = engine::Ref<PathDebugDraw>(manager->GetComponent<PathDebugDraw>());
}

void CSAStarPathUtil::UpdateGraphs(engine::Bounds bounds) {
    if (PathFinder* manager = Manager("UpdateGraphs")) manager->UpdateGraphs(bounds);
}

void CSAStarPathUtil::SetGridGraphSize(int graphId, int width, int depth) {
    PathFinder* manager = Manager("SetGridGraphSize");
    // Ids outside 1..size are ignored without a log; id 1 is index 0.
    if (manager == nullptr || graphId < 1) return;
    const auto& graphs = manager->graphs();
    if (static_cast<std::size_t>(graphId) > graphs.size()) return;
    // The cast gives null for any other kind of graph, which is then left unchanged.
    if (auto* grid = dynamic_cast<mw::pathgrid::GridGraph*>(graphs[static_cast<std::size_t>(graphId - 1)].get())) {
        grid->SetDimensions(width, depth, 1.0f);
    }
}

void CSAStarPathUtil::StartPath(engine::Vector3 start, engine::Vector3 end, PathCallback callback) {
    PathFinder* manager = Manager("StartPath");
    if (manager == nullptr) return;
    static const Path::OnPathDelegate completion = &CSAStarPathUtil::OnPathComplete;
    auto path = Path::Construct(start, end, completion);
    // Must come before the manager gets the path: the move below empties the pointer, and a
    // completion that found no entry would lose the callback. An empty callback is filed too and
    // counts as pending.
    S().pathCallbackDict[path.get()] = std::move(callback);
    manager->StartPath(std::move(path));
}

void CSAStarPathUtil::OnPathComplete(Path& path) {
    State& s = S();
    PathCallback callback;
    if (auto it = s.pathCallbackDict.find(&path); it != s.pathCallbackDict.end()) {
        // Taken out of the map before it runs, so the callback may start new paths and change the
        // map freely.
        callback = std::move(it->second);
        s.pathCallbackDict.erase(it);
    }
    const std::shared_ptr<Path> held = path.shared_from_this();
    if (path.error()) {
        // The script gets no points; the entry and the path must not stay behind for ever.
        Framework::CLogger::LogWarn("A* path failed: " + path.errorLog());
        mw::pathgrid::PathPool::Release(held);
        return;
    }
    std::exception_ptr failure;
    if (callback) {
        try {
            // The points are copied because the path goes back to the pool while the script may
            // keep them.
            callback(std::make_shared<std::vector<engine::Vector3>>(path.vectorPath()));
        } catch (...) {
            // Held back until the path is drawn and released, then rethrown; otherwise a throwing
            // callback would skip the release.
            failure = std::current_exception();
        }
    }
    if (PathDebugDraw* draw = s.drawPath.Get()) draw->DrawPath(path);
    mw::pathgrid::PathPool::Release(held);
    if (failure) std::rethrow_exception(failure);
}

int CSAStarPathUtil::pendingCount() { return static_cast<int>(S().pathCallbackDict.size()); }

PathDebugDraw* CSAStarPathUtil::drawPath() { return S().drawPath.Get(); }

// Also forgets pending callbacks, so a path that completes later finds no entry and calls nothing.
void CSAStarPathUtil::ResetForTesting() { S() = State{}; }

}  // namespace Kiv
