// The bridge to the grid path package over its real manager: scans and their errors, the
// remembered debug-draw component, grid sizes by graph id, queued paths computed in order with
// their callbacks, failed paths, and every call without a manager.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/CLogger.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "middleware/pathgrid/PathGrid.h"
#include "world/CSAStarPathUtil.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using Kiv::CSAStarPathUtil;
using mw::pathgrid::GridGraph;
using mw::pathgrid::PathDebugDraw;
using mw::pathgrid::PathFinder;
using mw::pathgrid::PathPool;

// Runs the static path bridge over the real path-finding manager and follows a path from request
// to callback. A test builds a manager, scans its grid, queues paths with StartPath and steps a
// frame, in which the paths are computed, drawn, handed to their callbacks and returned to the
// pool. Without a scan a path fails, and without a frame nothing is computed. The bridge and the
// pool keep static state, which the fixture resets before and after each test so that counts start
// from zero.
class GridPaths : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CSAStarPathUtil::ResetForTesting();
        PathPool::ResetForTesting();
    }
    // Goes before the engine's own teardown, so the bridge lets go of its remembered component and
    // any waiting callbacks while the engine still stands. Recorded callbacks point into this
    // fixture and must not outlive it.
    void TearDown() override {
        CSAStarPathUtil::ResetForTesting();
        PathPool::ResetForTesting();
        EngineTest::TearDown();
    }
    // A manager with a draw component and one 10 × 10 grid whose node (x, z) has its centre at
    // (x + 0.5, 0, z + 0.5).
    PathFinder* Manager(const char* name = "AStar") {
        // Calling this again overwrites draw and grid, so a test with two managers has to keep the
        // first pointers itself.
        SceneObject* go = SceneObject::Create(name);
        PathFinder* manager = go->AddComponent<PathFinder>();
        draw = go->AddComponent<PathDebugDraw>();
        grid = &manager->AddGridGraph();
        grid->SetDimensions(10, 10, 1);
        // Ten nodes of size 1 around 5 cover 0 to 10 on both axes, which is what puts the first
        // centre at 0.5.
        grid->center = {5, 0, 5};
        return manager;
    }
    // A callback that writes its points into `calls` under a name.
    CSAStarPathUtil::PathCallback Record(std::string name) {
        return [this, name](const lunex::ArrayPtr<Vector3>& points) {
            std::string text = name + ":";
            // The text has six decimals and is cut to three characters, \"0.500000\" to \"0.5\".
            // That works for coordinates from 0 up to below 10, and so for every node of this
            // grid.
            for (const Vector3& p : *points) text += " " + std::to_string(p.x).substr(0, 3) + "," + std::to_string(p.z).substr(0, 3);
            calls.push_back(text);
        };
    }
    PathDebugDraw* draw = nullptr;
    GridGraph* grid = nullptr;
    std::vector<std::string> calls;
};

TEST_F(GridPaths, AThrowingScanIsLoggedAndTheDrawComponentIsRememberedOnce) {
    PathFinder* manager = Manager();
    // Only the next scan fails. The bridge has to catch the exception and log it, since nothing
    // here expects a throw.
    manager->FailNextScan("graph data is damaged");
    CSAStarPathUtil::Scan();
    EXPECT_EQ(log->Count(engine::LogType::Error, "A* scan error\ngraph data is damaged"), 1);
    EXPECT_FALSE(grid->scanned());
    // The component is remembered even though the scan itself failed.
    EXPECT_EQ(CSAStarPathUtil::drawPath(), draw);
    // The second scan succeeds, which shows that the failure left nothing behind that blocks later
    // scans.
    CSAStarPathUtil::Scan();
    EXPECT_TRUE(grid->scanned());
    // A newer manager with its own draw component: the first one stays remembered.
    PathDebugDraw* first = draw;
    PathFinder* second = Manager("AStar2");
    ASSERT_EQ(PathFinder::active(), second);
    CSAStarPathUtil::Scan();
    EXPECT_EQ(CSAStarPathUtil::drawPath(), first);
    // Still the single error from the failed scan: neither later scan nor the change of manager
    // added one.
    EXPECT_EQ(log->Count(engine::LogType::Error), 1);
}

TEST_F(GridPaths, GridSizesChangeOnlyForExistingGridGraphs) {
    PathFinder* manager = Manager();
    manager->AddPointGraph();
    GridGraph& third = manager->AddGridGraph();
    manager->AddGridGraph();
    // This index counts from 0 and removes the fourth graph, while the ids below count from 1. Id
    // 3 is therefore the third graph and id 4 the emptied slot.
    manager->RemoveGraph(3);  // an empty slot
    struct Case {
        int id;
        const GridGraph* changed;
    };
    // Id 1 and 3 are grids. 0 and -1 lie below the range, 2 is a point graph, 4 is the empty slot
    // and 5 is past the end; none of these may change anything.
    for (const Case& c : {Case{0, nullptr}, Case{-1, nullptr}, Case{1, grid}, Case{2, nullptr}, Case{3, &third},
                          Case{4, nullptr}, Case{5, nullptr}}) {
        // Both grids go back to node size 2 before every call, because a resize also sets the node
        // size to 1 and that has to show.
        for (GridGraph* g : {grid, &third}) g->SetDimensions(10, 10, 2);
        CSAStarPathUtil::SetGridGraphSize(c.id, 4, 6);
        for (const GridGraph* g : {static_cast<const GridGraph*>(grid), static_cast<const GridGraph*>(&third)}) {
            // For the ids without a grid the expected pointer is null, which matches neither
            // graph, so both must be unchanged.
            const bool changed = g == c.changed;
            EXPECT_EQ(g->width(), changed ? 4 : 10) << c.id;
            EXPECT_EQ(g->depth(), changed ? 6 : 10) << c.id;
            EXPECT_EQ(g->nodeSize(), changed ? 1.0f : 2.0f) << c.id;
        }
    }
}

TEST_F(GridPaths, PathsOfOneFrameCompleteInQueueOrderEachCallbackOnce) {
    PathFinder* manager = Manager();
    CSAStarPathUtil::Scan();
    // Both ends snap to the centre of their node: (0.2, 0.3) to (0.5, 0.5) and (3.7, 0.1) to (3.5,
    // 0.5).
    CSAStarPathUtil::StartPath({0.2f, 0, 0.3f}, {3.7f, 0, 0.1f}, Record("east"));
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {2.5f, 0, 2.5f}, Record("diagonal"));
    // Starting a path only queues it; no callback has run up to here.
    EXPECT_EQ(manager->queuedCount(), 2);
    EXPECT_EQ(CSAStarPathUtil::pendingCount(), 2);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"east: 0.5,0.5 1.5,0.5 2.5,0.5 3.5,0.5", "diagonal: 0.5,0.5 1.5,1.5 2.5,2.5"}));
    EXPECT_EQ(CSAStarPathUtil::pendingCount(), 0);
    // Drawn once each, and back in the pool.
    ASSERT_EQ(draw->drawnPaths.size(), 2u);
    EXPECT_EQ(draw->drawnPaths[0].size(), 4u);
    EXPECT_EQ(PathPool::idleCount(), 2);
    Frames(3);
    // Further frames must not deliver the same paths again.
    EXPECT_EQ(calls.size(), 2u);
    // The next path reuses a pooled one.
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {0.5f, 0, 1.5f}, Record("again"));
    // Of the two idle paths one has been taken for this request.
    EXPECT_EQ(PathPool::idleCount(), 1);
    Frame();
    // Still two, so the third request created nothing new.
    EXPECT_EQ(PathPool::createdCount(), 2);
    EXPECT_EQ(calls.back(), "again: 0.5,0.5 0.5,1.5");
}

TEST_F(GridPaths, OnlyAFewPathsAreComputedEachFrame) {
    PathFinder* manager = Manager();
    manager->pathsPerFrame = 2;
    CSAStarPathUtil::Scan();
    // Three requests against two per frame: a and b finish in the first frame, c waits for the
    // second.
    for (const char* name : {"a", "b", "c"}) CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, Record(name));
    Frame();
    EXPECT_EQ(calls.size(), 2u);
    Frame();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].substr(0, 2), "c:");
}

TEST_F(GridPaths, AThrowingCallbackIsLoggedAndTheNextPathStillCompletes) {
    Manager();
    CSAStarPathUtil::Scan();
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {1.5f, 0, 0.5f},
                               [](const lunex::ArrayPtr<Vector3>&) { throw std::runtime_error("handler broke"); });
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, Record("after"));
    Frame();
    EXPECT_EQ(log->Count(engine::LogType::Exception, "handler broke"), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"after: 0.5,0.5 1.5,0.5"}));
    // The path whose callback threw is drawn and pooled like the other one; otherwise each faulty
    // handler would cost a pooled path.
    EXPECT_EQ(draw->drawnPaths.size(), 2u);
    EXPECT_EQ(PathPool::idleCount(), 2);
}

TEST_F(GridPaths, AFailedPathWarnsCallsNothingAndGoesBackToThePool) {
    Manager();
    // Node (5, 5) has its centre at (5.5, 5.5), exactly where the first path is to end.
    grid->SetWalkable(5, 5, false);
    CSAStarPathUtil::Scan();
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {5.5f, 0, 5.5f}, Record("blocked"));
    // Walled in: the end's node is walkable but no way leads there.
    for (int x = 7; x <= 9; ++x) grid->SetWalkable(x, 7, false);
    // Together with row 7 this closes off the corner from (8, 8) to (9, 9). Node (7, 7) belongs to
    // the wall too, as paths may step diagonally.
    grid->SetWalkable(7, 8, false);
    grid->SetWalkable(7, 9, false);
    CSAStarPathUtil::Scan();
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {9.5f, 0, 9.5f}, Record("walled"));
    // Both paths are computed here, after the second scan. Each fails for its own reason, which
    // the two different warnings below tell apart.
    Frame();
    EXPECT_TRUE(calls.empty());
    // A failed path has to drop its waiting callback as well, or the entry would stay forever.
    EXPECT_EQ(CSAStarPathUtil::pendingCount(), 0);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "A* path failed: the node nearest to the end is not walkable"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "A* path failed: the end cannot be reached"), 1);
    EXPECT_EQ(PathPool::idleCount(), 2);
    EXPECT_TRUE(draw->drawnPaths.empty());
}

TEST_F(GridPaths, PathsBeforeAnyScanFail) {
    Manager();
    // The request itself is accepted, since there is a manager; the missing scan is found only
    // when the path is computed.
    CSAStarPathUtil::StartPath({0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, Record("early"));
    Frame();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log->Count(engine::LogType::Warning, "no grid graph has been scanned"), 1);
}

TEST_F(GridPaths, GraphUpdatesReachTheManager) {
    PathFinder* manager = Manager();
    CSAStarPathUtil::UpdateGraphs(engine::Bounds({1, 0, 1}, {2, 2, 2}));
    ASSERT_EQ(manager->updatedBounds().size(), 1u);
    EXPECT_EQ(manager->updatedBounds()[0].center, (Vector3{1, 0, 1}));
}

TEST_F(GridPaths, EveryCallWithoutAManagerLogsAnErrorAndDoesNothing) {
    CSAStarPathUtil::Scan();
    CSAStarPathUtil::UpdateGraphs(engine::Bounds());
    CSAStarPathUtil::SetGridGraphSize(1, 2, 2);
    CSAStarPathUtil::StartPath({}, {1, 0, 1}, Record("none"));
    // One error for each of the four calls above, so no entry point skips the check.
    EXPECT_EQ(log->Count(engine::LogType::Error, "there is no active path-finding manager"), 4);
    EXPECT_EQ(CSAStarPathUtil::pendingCount(), 0);
    // A destroyed manager is no manager either.
    PathFinder* manager = Manager();
    // Only the component is destroyed, its object stays. The frame carries the destruction out
    // before the next call.
    engine::Object::Destroy(manager);
    Frame();
    CSAStarPathUtil::Scan();
    EXPECT_EQ(log->Count(engine::LogType::Error, "there is no active path-finding manager"), 5);
}

}  // namespace
