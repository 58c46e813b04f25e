// Scripts over the real bindings: the navigation mesh sampled and walked through CSNavMeshUtil and
// Engine.AI, two grid paths queued through Kiv.CSAStarPathUtil with their points written from the
// callbacks, frames counted by a late-update handler, trigger parameters and transform turns.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "engine/NavMesh.h"
#include "engine/SceneObject.h"
#include "middleware/pathgrid/PathGrid.h"
#include "support/ScriptTestSupport.h"
#include "world/CSAStarPathUtil.h"

namespace {

using engine::NavMesh;

// Runs Lua scripts against the bindings, then reads the globals they leave behind. The fixture
// rebuilds static state for each test: the navigation mesh, the path queue, the path pool and one
// scene object carrying the grid path finder. Mesh queries answer at once, while grid paths finish
// only as frames pass, so their results are read after Frames(). Teardown clears the static state
// again.
class NavigationScript : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Kiv::CSAStarPathUtil::ResetForTesting();
        mw::pathgrid::PathPool::ResetForTesting();
        // A corridor bending round (8, 2): along x, then along z.
        for (auto [a, b, c] : {std::array<engine::Vector3, 3>{{{0, 0, 0}, {8, 0, 0}, {8, 0, 2}}},
                               {{{0, 0, 0}, {8, 0, 2}, {0, 0, 2}}},
                               {{{8, 0, 0}, {10, 0, 0}, {10, 0, 2}}},
                               {{{8, 0, 0}, {10, 0, 2}, {8, 0, 2}}},
                               {{{8, 0, 2}, {10, 0, 2}, {10, 0, 10}}},
                               {{{8, 0, 2}, {10, 0, 10}, {8, 0, 10}}}}) {
            // With no area given, the triangles take a default area that mask 2 (area 1) does not
            // admit. Neighbours repeat the exact corners of a shared edge, such as (8,0,0) and
            // (8,0,2).
            NavMesh::AddTriangle(a, b, c);
        }
        auto* go = engine::SceneObject::Create("AStar");
        auto* manager = go->AddComponent<mw::pathgrid::PathFinder>();
        go->AddComponent<mw::pathgrid::PathDebugDraw>();
        auto& grid = manager->AddGridGraph();
        grid.center = {3, 0, 3};  // once sized 6 × 6, node (x, z) lies at (x + 0.5, 0, z + 0.5)
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        // The engine goes down while the script state is still alive, since components can hold
        // functions that belong to that state.
        EngineTest::TearDown();
        L.reset();
        NavMesh::Clear();
        Kiv::CSAStarPathUtil::ResetForTesting();
        mw::pathgrid::PathPool::ResetForTesting();
    }
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(NavigationScript, AScriptSamplesWalksQueuesAndCounts) {
    // A trailing nil fills the slot of an out parameter, whose value comes back after the bool.
    // Returned arrays run from 0 to Length - 1, unlike Lua tables. The grid is sized and scanned
    // before StartPath because SetUp gives it only a centre. Each callback closes over its own
    // leg, so the names stay right although both run later.
    L->DoString(R"LUA(
        function p(v) return string.format("(%g,%g,%g)", v.x, v.y, v.z) end
        found, near = CSNavMeshUtil.SamplePosition(Vector3.New(5, 3, 1), 4, -1, nil)
        missed, kept = CSNavMeshUtil.SamplePosition(Vector3.New(5, 9, 1), 2, -1, nil)
        hasY, y = CSNavMeshUtil.SampleY(9, 9, 1, nil)
        hasMaskedY, maskedY = CSNavMeshUtil.SampleY(9, 9, 1, 2, nil)

        local corners = CSNavMeshUtil.GetAIPath(Vector3.New(1, 0, 1), Vector3.New(9, 0, 9))
        local walked = {}
        for i = 0, corners.Length - 1 do walked[#walked + 1] = p(corners[i]) end
        walk = table.concat(walked, " ")
        offMesh = CSNavMeshUtil.GetAIPath(Vector3.New(1, 0, 40), Vector3.New(9, 0, 9)).Length

        local path = Engine.AI.NavMeshPath.New()
        calculated = Engine.AI.NavMesh.CalculatePath(Vector3.New(1, 0, 1), Vector3.New(30, 0, 1), Engine.AI.NavMesh.AllAreas, path)
        status = path.status == Engine.AI.NavMeshPathStatus.PathPartial

        lines = {}
        local A = Kiv.CSAStarPathUtil
        A.SetGridGraphSize(1, 6, 6)
        A.Scan()
        for _, leg in ipairs({{"first", Vector3.New(0.5, 0, 0.5), Vector3.New(2.5, 0, 0.5)},
                              {"second", Vector3.New(0.5, 0, 0.5), Vector3.New(0.5, 0, 1.5)}}) do
            A.StartPath(leg[2], leg[3], function(points)
                local out = {}
                for i = 0, points.Length - 1 do out[#out + 1] = p(points[i]) end
                lines[#lines + 1] = leg[1] .. ": " .. table.concat(out, " ")
                print(lines[#lines])
            end)
        end

        frames = 0
        local go = Engine.SceneObject.New("late")
        go:AddComponent("LateUpdateComp"):RegisterLateUpdate(function() frames = frames + 1 end)
    )LUA");
    EXPECT_EQ(Eval("found"), "true");
    EXPECT_EQ(Eval("p(near)"), "(5,0,1)");
    EXPECT_EQ(Eval("missed"), "false");
    // 9 above the mesh is beyond the distance of 2, so the start point comes back unchanged.
    EXPECT_EQ(Eval("p(kept)"), "(5,9,1)");
    EXPECT_EQ(Eval("tostring(hasY) .. ' ' .. y"), "true 0");
    EXPECT_EQ(Eval("tostring(hasMaskedY) .. ' ' .. maskedY"), "false 0");
    // The straight line from (1,0,1) to (9,0,9) would leave the corridor, so the walk bends at its
    // inner corner.
    EXPECT_EQ(Eval("walk"), "(1,0,1) (8,0,2) (9,0,9)");
    EXPECT_EQ(Eval("offMesh"), "0");
    // The target at x 30 lies past the mesh, which ends at x 10, yet the call returns true; the
    // status tells that the path is partial.
    EXPECT_EQ(Eval("calculated"), "true");
    EXPECT_EQ(Eval("status"), "true");
    EXPECT_EQ(Eval("#lines"), "0");
    // The callbacks run during these frames, not inside StartPath, and three frames complete both
    // requests.
    Frames(3);
    EXPECT_EQ(Eval("table.concat(lines, ' | ')"),
              "first: (0.5,0,0.5) (1.5,0,0.5) (2.5,0,0.5) | second: (0.5,0,0.5) (0.5,0,1.5)");
    EXPECT_EQ(Eval("frames"), "3");
    EXPECT_EQ(Kiv::CSAStarPathUtil::pendingCount(), 0);
}

TEST_F(NavigationScript, WrongArgumentsAndTheSmallerClasses) {
    // Counting the out slot, SampleY takes 4 arguments, or 5 with an area mask; 3 and 6 fit
    // neither form.
    for (const char* call : {"CSNavMeshUtil.SampleY(1, 2, 3)", "CSNavMeshUtil.SampleY(1, 2, 3, 4, 5, 6)"}) {
        EXPECT_NE(kivtest::ScriptError(*L, call).find("invalid arguments to method: CSNavMeshUtil.SampleY"),
                  std::string::npos)
            << call;
    }
    // The mover reaches (0,0,2), then a quarter turn points its own z axis along +x, so the Self
    // step leads to (1,0,2). The world turn changes rotation alone. Half a turn about the origin
    // negates x and z: (-1,0,-2).
    L->DoString(R"(
        local go = Engine.SceneObject.New("trigger")
        param = go:AddComponent("Framework.TriggerParam")
        param.numberParam = 2.5
        param.stringParam = "gate"
        same = go:GetComponent("Framework.TriggerParam") == param

        local t = Engine.SceneObject.New("mover").transform
        t:Translate(Vector3.New(0, 0, 2))
        t:Rotate(Vector3.New(0, 90, 0))
        t:Translate(Vector3.New(0, 0, 1), Engine.Space.Self)
        t:Rotate(Vector3.up, 90, Engine.Space.World)
        t:RotateAround(Vector3.zero, Vector3.up, 180)
        moved = string.format("%.1f %.1f", t.position.x, t.position.z)
    )");
    EXPECT_EQ(Eval("param.numberParam .. ' ' .. param.stringParam .. ' ' .. tostring(same)"), "2.5 gate true");
    EXPECT_EQ(Eval("moved"), "-1.0 -2.0");
    EXPECT_EQ(Eval("tostring(Kiv.CSAStarPathUtil.New()):find('Kiv.CSAStarPathUtil') ~= nil"), "true");
    EXPECT_EQ(Eval("tostring(CSNavMeshUtil.New()):find('CSNavMeshUtil') ~= nil"), "true");
}

}  // namespace
