// Scripts drive the world classes through the real bindings: a map drawn as text loaded through
// the registry in Direct mode (project folder) and in bundle mode (package folder), a path found
// and walked by its cells, and a route across three scenes.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/Random.h"
#include "resources/DirectResourceLoader.h"

namespace {

using worldtest::MapLoad;

// The script side: load the map, find a path corner to corner around the wall, list the cells.
constexpr const char* kFindPath = R"(
    map = Framework.MapData.New()
    map:Load("maps/field.bytes", function(ok)
        loaded = ok
        local finder = Framework.AStarPathFinder.New()
        finder:SetMapData(map)
        local result = Framework.AStarPathResult.New()
        found = finder:Find(0, 0, 6, 0, result, 0)
        local cells = {}
        for i = 0, result.Length - 1 do
            local p = result:GetPathPoint(i)
            cells[#cells + 1] = p.gridX .. "," .. p.gridY
        end
        path = table.concat(cells, " ")
        first = result:GetPoints()[0]
        result:Clear()
    end)
)";

// Column 3 is blocked in rows 0 and 1, so the only way from the left side to the right one leads
// through (3, 2).
const std::vector<std::string> kField = {"...#...", "...#...", "......."};

TEST_F(MapLoad, AScriptFindsAPathOverAMapFromThePackageFolder) {
    restest::WriteBytes(dir / "package/Android/maps/field.bytes", worldtest::DrawnFile(kField));
    L->DoString(kFindPath);
    // The callback sets loaded first and does the rest in the same call, so once a frame has ended
    // with loaded set, found and path are set too. A failed load also ends the wait, and the next
    // check then reports it.
    ASSERT_TRUE(FramesUntil("loaded ~= nil"));
    EXPECT_EQ(Eval("loaded"), "true");
    EXPECT_EQ(Eval("found"), "true");
    // The result holds the corners and the goal but not the start: from (0, 0) the path goes to
    // the gap at (3, 2), then to (6, 0).
    EXPECT_EQ(Eval("path"), "3,2 6,0");
    // A point a script kept stays readable after the result was cleared.
    EXPECT_EQ(Eval("first.gridX .. ',' .. first.gridY"), "3,2");
    EXPECT_EQ(Eval("tostring(first)"), "Framework.AStarPathPoint(3,2)");
}

TEST_F(MapLoad, AScriptFindsAPathOverAMapFromTheProjectFolderInDirectMode) {
    engine::RegisterType<Framework::DirectResourceLoader>();
    engine::Application::SetIsEditor(true);
    engine::Application::SetDataPath((dir / "project/Assets").string());
    // The script asks for the same maps/field.bytes as in the package test; in Direct mode that
    // name is looked up below Assets/GameAssets.
    restest::WriteBytes(dir / "project/Assets/GameAssets/maps/field.bytes", worldtest::DrawnFile(kField));
    SetMode(Framework::ResourceLoadMode::Direct);
    L->DoString(kFindPath);
    ASSERT_TRUE(FramesUntil("loaded ~= nil"));
    EXPECT_EQ(Eval("loaded"), "true");
    EXPECT_EQ(Eval("path"), "3,2 6,0");
}

TEST_F(MapLoad, ScriptsEditMapsAndRouteAcrossScenes) {
    L->DoString(R"(
        map = Framework.MapData.New()
        map:SetWalkable(0, 0); map:SetWalkable(1, 0); map:SetWalkable(2, 0)
        map.gridWidth = 1.5
        bytes = map:Encode()
        copy = Framework.MapData.New()
        copy:Decode(bytes)

        finder = Framework.AStarPathFinder.New()
        finder:SetMapData(copy)
        result = Framework.AStarPathResult.New()
        ok = finder:Find(0, 0, 2, 0, result, 0)

        routes = Framework.CrossScenePathFinder.New()
        routes:SetConnection(1, 100, 200)
        routes:SetConnection(2, 100, 300)
        routes:SetConnection(3, 200, 300)
        route = Framework.CrossScenePathResult.New()
        routed = routes:Find(100, 300, route)
    )");
    // Two floats and the count take 12 bytes, and each of the three cells takes two 16-bit
    // numbers: 12 + 3 * 4 = 24.
    EXPECT_EQ(Eval("#bytes"), "24");
    EXPECT_EQ(Eval("copy.gridWidth"), "1.5");
    EXPECT_EQ(Eval("copy:IsWalkable(2, 0)"), "true");
    // Gives the length only if the search succeeded, otherwise false. The way along one row has no
    // corner and the start is left out, so the goal is the only point.
    EXPECT_EQ(Eval("ok and result.Length"), "1");
    EXPECT_EQ(Eval("tostring(result)"), "Framework.AStarPathResult[(2,0)]");
    EXPECT_EQ(Eval("finder.dx[0] .. ',' .. finder.dy[7]"), "-1,0");
    EXPECT_EQ(Eval("routed"), "true");
    // The teleports are stored last first: 1 leads from 100 to 200 and 3 from 200 to 300, so index
    // 0 holds 3. The direct connection 2 is not the one chosen, so callers cannot count on the
    // fewest teleports. Reading past the end gives 0.
    EXPECT_EQ(Eval("route:GetTeleport(0) .. ',' .. route:GetTeleport(1) .. ',' .. route:GetTeleport(2)"), "3,1,0");
    EXPECT_EQ(Eval("route:GetTeleports().Length"), "2");
    EXPECT_EQ(Eval("tostring(route)"), "Framework.CrossScenePathResult[3,1]");

    // Misuse is a script error that says what is wrong.
    EXPECT_NE(kivtest::ScriptError(*L, "finder.dx = {1, 2, 3}").find("at least eight"), std::string::npos);
    EXPECT_NE(kivtest::ScriptError(*L, "Framework.AStarPathFinder.New():Find(0, 0, 1, 1, result, 0)").find("no map data"),
              std::string::npos);
    EXPECT_NE(kivtest::ScriptError(*L, "result:Add(nil)").find("null"), std::string::npos);
    // Eight entries are the minimum, not the exact size: a list of nine is accepted and keeps its
    // length.
    L->DoString("finder.dx = {1, 1, 1, 1, 1, 1, 1, 1, 1}");
    EXPECT_EQ(Eval("finder.dx.Length"), "9");
}

}  // namespace

namespace {

TEST_F(MapLoad, ScriptsDriveACameraRigAndTheCurvedWorld) {
    // Queued before the script runs, so that the shake further down has a known direction.
    engine::Random::QueueValuesForTesting({0.9f, 0.9f});  // shake signs: +1, +1
    L->DoString(R"(
        local cam = Engine.SceneObject.New("cam")
        cam:AddComponent("Engine.Camera")
        rig = Framework.CameraMmoFollow.Get(cam)
        same = Framework.CameraMmoFollow.Get(cam) == rig
        rig.toArg.yawAngle = 0; rig.toArg.pitchAngle = 90; rig.toArg.dist = 10; rig.toArg.fov = 50
        rig.toArg:SetFocusPos(0, 0, 0)
        rig:ApplyDirectly()
        jumped = rig.transform.position
        rig.toArg.dist = 20
        rig.SmoothLag = 0.3
        track = {}
    )");
    EXPECT_EQ(Eval("same"), "true");
    // Adding 0.5 and flooring rounds to the nearest whole number, which absorbs float error in the
    // computed position.
    EXPECT_EQ(Eval("math.floor(jumped.z + 0.5)"), "-10");
    // Thirty frames of 0.02 make 0.6 seconds, twice the SmoothLag of 0.3, which is enough to come
    // near the new distance but not to reach it.
    for (int i = 0; i < 30; ++i) {
        Frame(0.02);
        L->DoString("track[#track + 1] = rig.transform.position.z");
    }
    // The first frame must already move the camera, yet by less than 1 of the 10 units it has to
    // go.
    EXPECT_EQ(Eval("track[1] < -10 and track[1] > -11"), "true");
    // By the last frame most of the way is done, the target at -20 is not overshot, and the camera
    // has kept moving since frame 15.
    EXPECT_EQ(Eval("track[30] < -18.5 and track[30] >= -20 and track[30] < track[15]"), "true");
    EXPECT_EQ(Eval("rig.curArg:IsEqual(rig.toArg)"), "false");

    // A shake through the rig's shaker moves the camera along its right axis.
    L->DoString(R"(
        rig:ApplyDirectly()
        before = rig.transform.position
        rig.shaker:Shake(1, 2, Framework.ShakeMode.Horizonal)
    )");
    Frame(0.02);
    // The yaw is 0, so the camera's right axis is the world's x axis. Scaling by 100 before
    // rounding compares the shift of 2 to two decimals.
    EXPECT_EQ(Eval("math.floor((rig.transform.position.x - before.x) * 100 + 0.5)"), "200");
    EXPECT_EQ(Eval("rig.shaker:isShaking()"), "true");
    EXPECT_NE(kivtest::ScriptError(*L, "rig.shaker:Shake(1)").find("invalid arguments to method: Framework.CameraShake.Shake"),
              std::string::npos);

    L->DoString(R"(
        local s = CurveSurface.Instance
        s:SetCurveInfo(10, -10, 0)
        local tree = Engine.SceneObject.New("tree")
        hx, hy, hz = s:SetPosAndCalcaluteHeadPos(tree.transform, 1.5, 0, 0, 0, 0, 0)
        treeY = tree.transform.position.y
        off = s:SetPos(tree.transform, 0, 11)
    )");
    // At the origin the curve adds no offset: the head is straight above the foot by the 1.5
    // passed in, and the tree itself stays at height 0.
    EXPECT_EQ(Eval("hx .. ',' .. hy .. ',' .. hz"), "0,1.5,0");
    EXPECT_EQ(Eval("treeY"), "0");
    EXPECT_EQ(Eval("off"), "-99999");
    EXPECT_EQ(Eval("CurveSurface.Exists"), "true");
}

}  // namespace
