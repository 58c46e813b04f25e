// The navigation mesh and its script bridge over one fixture loaded from a description file: an
// L-shaped corridor on the ground (a long arm along x, a corner square of area 1, an arm along z)
// and a raised island that no edge joins to it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/NavMesh.h"
#include "world/CSNavMeshUtil.h"

namespace {

using engine::NavMesh;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;

constexpr const char* kCorridor = R"({
  "vertices": [[0, 0, 0], [8, 0, 0], [8, 0, 2], [0, 0, 2],
               [10, 0, 0], [10, 0, 2], [10, 0, 10], [8, 0, 10],
               [20, 1.5, 0], [24, 1.5, 0], [24, 1.5, 4], [20, 1.5, 4]],
  "triangles": [[0, 1, 2], [0, 2, 3],
                [1, 4, 5, 1], [1, 5, 2, 1],
                [2, 5, 6], [2, 6, 7],
                [8, 9, 10, 3], [8, 10, 11, 3]]
})";

void ExpectCorners(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-4f) << i;
    }
}

class Navigation : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string file = dir.str() + "/corridor.json";
        std::ofstream(file) << kCorridor;
        ASSERT_TRUE(NavMesh::LoadFromFile(file));
        ASSERT_EQ(NavMesh::triangleCount(), 8);
    }
    void TearDown() override {
        NavMesh::Clear();
        EngineTest::TearDown();
    }
};

TEST_F(Navigation, PathsTurnAtTheInnerCornerOfTheBend) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 1}, {9, 0, 9}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    ExpectCorners(path.corners(), {{1, 0, 1}, {8, 0, 2}, {9, 0, 9}});
    // A straight walk keeps only its two ends.
    ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 1}, {9.5f, 0, 0.5f}, NavMesh::AllAreas, path));
    ExpectCorners(path.corners(), {{1, 0, 1}, {9.5f, 0, 0.5f}});
    // The same through the bridge, over all areas.
    ExpectCorners(CSNavMeshUtil::GetAIPath({1, 0, 1}, {9, 0, 9}), {{1, 0, 1}, {8, 0, 2}, {9, 0, 9}});
}

TEST_F(Navigation, UnreachableEndsGivePartialPathsAndAStartOffTheMeshNone) {
    // The island: the walk ends at the corridor's point nearest to the target.
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 1}, {22, 1.5f, 2}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    ExpectCorners(path.corners(), {{1, 0, 1}, {10, 0, 2}});
    ExpectCorners(CSNavMeshUtil::GetAIPath({1, 0, 1}, {22, 1.5f, 2}), {{1, 0, 1}, {10, 0, 2}});
    // Leaving out the corner square's area cuts the corridor before the bend.
    ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 1}, {9, 0, 9}, ~(1 << 1), path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    ExpectCorners(path.corners(), {{1, 0, 1}, {8, 0, 2}});
    // A start far from every triangle: invalid, and the bridge gives no corners at all.
    EXPECT_FALSE(NavMesh::CalculatePath({1, 0, 30}, {9, 0, 9}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners().empty());
    EXPECT_TRUE(CSNavMeshUtil::GetAIPath({1, 0, 30}, {9, 0, 9}).empty());
}

TEST_F(Navigation, SamplesFindTheNearestPointOrKeepTheStart) {
    Vector3 result{};
    EXPECT_TRUE(CSNavMeshUtil::SamplePosition({5, 3, 1}, 4, NavMesh::AllAreas, result));
    ExpectCorners({result}, {{5, 0, 1}});
    EXPECT_FALSE(CSNavMeshUtil::SamplePosition({5, 10, 1}, 2, NavMesh::AllAreas, result));
    ExpectCorners({result}, {{5, 10, 1}});
    // The island alone (area 3) is 11 away from this point.
    EXPECT_FALSE(CSNavMeshUtil::SamplePosition({9, 0, 1}, 5, 1 << 3, result));

    float y = -1;
    EXPECT_TRUE(CSNavMeshUtil::SampleY(22, 2, 3, y));
    EXPECT_FLOAT_EQ(y, 1.5f);
    EXPECT_TRUE(CSNavMeshUtil::SampleY(5, 1, 1, 1 << 0, y));
    EXPECT_FLOAT_EQ(y, 0.0f);
    y = -1;
    EXPECT_FALSE(CSNavMeshUtil::SampleY(22, 2, 3, 1 << 0, y));
    EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST(NavMeshBuild, PathsPullTightRoundTurnsBothWays) {
    // An S of five squares and strips built by code: along x, up along z, along x again.
    auto quad = [](float x0, float z0, float x1, float z1) {
        NavMesh::AddTriangle({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1});
        NavMesh::AddTriangle({x0, 0, z0}, {x1, 0, z1}, {x0, 0, z1});
    };
    quad(0, 0, 8, 2);
    quad(8, 0, 10, 2);
    quad(8, 2, 10, 8);
    quad(8, 8, 10, 10);
    quad(10, 8, 18, 10);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 1}, {17, 0, 9}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    ExpectCorners(path.corners(), {{1, 0, 1}, {8, 0, 2}, {10, 0, 8}, {17, 0, 9}});
    // And back the other way.
    ASSERT_TRUE(NavMesh::CalculatePath({17, 0, 9}, {1, 0, 1}, NavMesh::AllAreas, path));
    ExpectCorners(path.corners(), {{17, 0, 9}, {10, 0, 8}, {8, 0, 2}, {1, 0, 1}});
    NavMesh::Clear();
}

TEST(NavMeshLoad, AMalformedDescriptionLogsAndLeavesTheMeshEmpty) {
    kivtest::LogCapture log;
    engine::Debug::SetConsoleEnabled(false);
    struct Case {
        const char* json;
        const char* error;
    };
    for (const Case& c : {Case{"{not json", "not JSON"},
                          Case{R"({"vertices": []})", "needs arrays"},
                          Case{R"({"vertices": [[0, 0]], "triangles": []})", "vertex 0"},
                          Case{R"({"vertices": [[0,0,0]], "triangles": [[0, 0, 5]]})", "names vertex 5"},
                          Case{R"({"vertices": [[0,0,0]], "triangles": [[0, 0, 0, 40]]})", "area 40"},
                          Case{R"({"vertices": [[0,0,0]], "triangles": [[0, 0.5, 0]]})", "no whole number"}}) {
        NavMesh::AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
        log.Clear();
        EXPECT_FALSE(NavMesh::Load(c.json)) << c.json;
        EXPECT_EQ(NavMesh::triangleCount(), 0) << c.json;
        EXPECT_EQ(log.Count(engine::LogType::Error, c.error), 1) << c.json;
    }
    EXPECT_FALSE(NavMesh::LoadFromFile("/no/such/mesh.json"));
    // With no mesh every path is invalid and nothing is found.
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::AllAreas, path));
    engine::NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100, NavMesh::AllAreas));
    EXPECT_THROW(NavMesh::AddTriangle({}, {}, {}, 32), std::invalid_argument);
    engine::Debug::SetConsoleEnabled(true);
}

}  // namespace
