// Scene records and markers (shallow copies, point names, trigger fields from a scene, the bounds
// of an object's renderers) and the flat grid index of items by rectangle.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/Renderer.h"
#include "engine/SceneDescription.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "world/FlatQuadtree.h"
#include "world/SceneRecords.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using Framework::FlatQuadtree;

// Compares each component within a few rounding steps, so decimal literals can serve as expected
// values.
void ExpectVec(Vector3 actual, Vector3 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(SceneRecords, ClonesShareTheirListsAndCopyTheirValues) {
    ZoneModel zone;
    zone.id = 7;
    zone.neighbors->push_back(3);
    zone.boundLeft = 1.5f;
    auto copy = zone.Clone();
    // Clone copies the pointer to the neighbour list and not its elements, so this push lands in
    // the original zone as well, which then reads {3, 4}. The id is held by value, so the 8 set
    // next stays in the copy.
    copy->neighbors->push_back(4);
    copy->id = 8;
    EXPECT_EQ(*zone.neighbors, (std::vector<int>{3, 4}));
    EXPECT_EQ(zone.id, 7);
    EXPECT_EQ(copy->boundLeft, 1.5f);

    SceneModel scene;
    auto sceneCopy = scene.Clone();
    sceneCopy->zones->push_back(1);
    EXPECT_EQ(scene.zones->size(), 1u);
}

TEST(SceneRecords, PointNamesAndDefaults) {
    EXPECT_EQ(PointModel::GetName(PointType::fightPos), "conf_fightPos");
    EXPECT_EQ(PointModel::GetName(PointType::bornPos), "conf_bornPos");
    // The name is a fixed prefix plus the text of the enumerator; a number that has no enumerator
    // leaves the prefix alone.
    EXPECT_EQ(PointModel::GetName(static_cast<PointType>(9)), "conf_");
    PointModel point;
    EXPECT_EQ(point.pointType, PointType::npc);
    TriggerInfo trigger;
    EXPECT_EQ(trigger.triggerType, TriggerType::TriggerCamera);
    EXPECT_EQ(trigger.dirTo, DirTo::Up);
    ExpectVec(trigger.triggerStandScale, {1, 1, 1});
    BoundsInspector bounds;
    // The component is built directly here instead of being added to an object, so these are its
    // start values: an inverted box, min above max, that the first finite bounds compared with it
    // would replace.
    EXPECT_EQ(bounds.min.x, std::numeric_limits<float>::max());
    EXPECT_EQ(bounds.max.z, -std::numeric_limits<float>::max());
}

TEST(SceneRecords, TriggerFieldsComeFromTheScene) {
    TriggerInfo trigger;
    EXPECT_TRUE(trigger.SetField("triggerType", 2));
    EXPECT_TRUE(trigger.SetField("senceId", "1002"));
    EXPECT_TRUE(trigger.SetField("triggerStandScale", nlohmann::json::array({2, 3, 4})));
    // SetField turned the plain number 2 into the enumerator and reported success through its
    // return value.
    EXPECT_EQ(trigger.triggerType, TriggerType::TriggerTeleport);
    EXPECT_EQ(trigger.senceId, "1002");
    ExpectVec(trigger.triggerStandScale, {2, 3, 4});
    // Values of the wrong kind or outside an enumeration are refused and change nothing.
    EXPECT_FALSE(trigger.SetField("dirTo", 9));
    EXPECT_FALSE(trigger.SetField("cameraId", "x"));
    // Two numbers cannot fill a vector of three components, so the list is refused as a whole.
    EXPECT_FALSE(trigger.SetField("triggerStandPosition", nlohmann::json::array({1, 2})));
    EXPECT_EQ(trigger.dirTo, DirTo::Up);

    Framework::TriggerParam param;
    EXPECT_TRUE(param.SetField("numberParam", 2.5));
    EXPECT_TRUE(param.SetField("stringParam", "gate"));
    EXPECT_EQ(param.numberParam, 2.5f);
    EXPECT_EQ(param.stringParam, "gate");
}

class BoundsTest : public kivtest::EngineTest {};

TEST_F(BoundsTest, MarkersHoldWhatTheSceneGivesThem) {
    // The description below names its components by text, so these types are registered before it
    // is validated and instantiated.
    engine::RegisterType<PointInfo>();
    engine::RegisterType<FightPointInfo>();
    engine::RegisterType<BoundsInspector>();
    const auto object = nlohmann::json::parse(R"({
      "name": "Marks", "components": [
        { "type": "PointInfo", "fields": { "instance": { "id": "p7", "bornPos": [1, 2, 3], "pointType": 2 } } },
        { "type": "FightPointInfo", "fields": { "instance": { "waveId": 3, "standPosition": [4, 5, 6], "sceneid": [1] } } },
        { "type": "Engine.MeshRenderer", "fields": { "center": [0, 1, 0], "size": [2, 2, 2] } },
        { "type": "BoundsInspector" }
      ]})");
    std::string error;
    ASSERT_TRUE(engine::SceneDescription::Validate(object, &error)) << error;
    SceneObject* go = engine::SceneDescription::Instantiate(object);
    const PointModel& point = *go->GetComponent<PointInfo>()->instance;
    EXPECT_EQ(point.id, "p7");
    EXPECT_EQ(point.pointType, PointType::bornPos);
    ExpectVec(point.bornPos, {1, 2, 3});
    // One wrong field (a list for a text) refuses the whole record, which keeps its values.
    const FightPointModel& fight = *go->GetComponent<FightPointInfo>()->instance;
    EXPECT_EQ(fight.waveId, 0);
    ExpectVec(fight.standPosition, {0, 0, 0});
    // The inspector wakes after every component of the description exists.
    ExpectVec(go->GetComponent<BoundsInspector>()->min, {-1, 0, -1});
    // The renderer's box has its centre at (0, 1, 0) and a size of 2 on each axis, so it reaches 1
    // to either side: y runs from 0 to 2, x and z from -1 to 1.
    ExpectVec(go->GetComponent<BoundsInspector>()->max, {1, 2, 1});
}

// With nothing to measure, on the object or on its child, the inverted start values must not
// remain in min and max.
TEST_F(BoundsTest, NoRendererGivesZeros) {
    SceneObject* go = SceneObject::Create("empty");
    SceneObject::Create("child")->transform().SetParent(&go->transform());
    auto* inspector = go->AddComponent<BoundsInspector>();
    ExpectVec(inspector->min, {0, 0, 0});
    ExpectVec(inspector->max, {0, 0, 0});
}

TEST_F(BoundsTest, EveryRendererBelowCountsInactiveOnesIncluded) {
    SceneObject* root = SceneObject::Create("root");
    root->AddComponent<engine::MeshRenderer>()->SetLocalBounds({{0, 0, 0}, {2, 2, 2}});
    SceneObject* hidden = SceneObject::Create("hidden");
    hidden->transform().SetParent(&root->transform());
    hidden->transform().SetLocalPosition({5, 0, 0});
    hidden->AddComponent<engine::MeshRenderer>()->SetLocalBounds({{0, 0, 0}, {2, 2, 2}});
    // The two ways of switching a renderer off are both covered: here the whole object is
    // inactive, while further down only the component is disabled.
    hidden->SetActive(false);
    SceneObject* low = SceneObject::Create("low");
    low->transform().SetParent(&root->transform());
    low->transform().SetLocalPosition({0, -3, 1});
    auto* off = low->AddComponent<engine::MeshRenderer>();
    off->SetLocalBounds({{0, 0, 0}, {1, 1, 1}});
    off->SetEnabled(false);

    // Added last because the bounds are read straight after this call, with no frame in between,
    // so the renderers must already be in place.
    auto* inspector = root->AddComponent<BoundsInspector>();
    ExpectVec(inspector->min, {-1, -3.5f, -1});
    // The root spans -1 to 1 on each axis. The hidden box around x = 5 spans 4 to 6 and sets
    // max.x. The low box, of size 1 around (0, -3, 1), reaches down to y = -3.5 and out to z =
    // 1.5.
    ExpectVec(inspector->max, {6, 1, 1.5f});
}

// Cells are 5 units wide. Flooring matters below zero: -0.1 belongs to cell -1, where truncation
// would give 0, and -5.0 is still in cell -1 while -5.01 is in -2.
TEST(FlatQuadtreeTest, CellsAreFloorsOfTheCellSize) {
    FlatQuadtree<int> tree;
    struct Case {
        float x, z;
        int cx, cz;
    };
    for (const Case& c : {Case{-0.1f, 4.9f, -1, 0}, Case{5.0f, -5.0f, 1, -1}, Case{12.0f, 3.0f, 2, 0},
                          Case{-5.01f, 0.0f, -2, 0}}) {
        // The start value 99 is no expected cell, so an output that PosToGrid left unwritten would
        // fail the checks.
        int gx = 99, gz = 99;
        tree.PosToGrid(c.x, c.z, gx, gz);
        EXPECT_EQ(gx, c.cx) << c.x;
        EXPECT_EQ(gz, c.cz) << c.z;
    }
    int gx = 0, gz = 0;
    // Converting NaN or an out-of-range float to int is undefined in C++, so these inputs need
    // fixed answers: the lowest int for NaN and the highest for a value too large.
    tree.PosToGrid(std::numeric_limits<float>::quiet_NaN(), 1e30f, gx, gz);
    EXPECT_EQ(gx, std::numeric_limits<int>::min());
    EXPECT_EQ(gz, std::numeric_limits<int>::max());
}

TEST(FlatQuadtreeTest, QueriesVisitTheCentreCellFirstAndReturnEachItemOnce) {
    FlatQuadtree<std::string> tree;
    EXPECT_FALSE(tree.HasData());
    tree.Register(0, 0, 12, 3, "wide");  // cells (0, 0), (1, 0), (2, 0)
    tree.Register(5, 0, 6, 1, "middle");  // cell (1, 0) only
    tree.Register(0, 0, 1, 1, "left");    // cell (0, 0) only
    EXPECT_TRUE(tree.HasData());
    // The centre cell (1, 0) comes first: its items in list order, then (0, 0), then (2, 0).
    const auto& result = tree.Query(0, 0, 12, 3);
    EXPECT_EQ(result, (std::vector<std::string>{"wide", "middle", "left"}));
    // Query returns a reference to the tree's own list, so a caller that needs the items beyond
    // the next query has to copy them.
    EXPECT_EQ(&tree.GetQueryResult(), &result);
    // One cell only.
    EXPECT_EQ(tree.Query(10, 0, 11, 1), (std::vector<std::string>{"wide"}));
    // The same list object is overwritten by the next query.
    EXPECT_EQ(result, (std::vector<std::string>{"wide"}));
    tree.Clear();
    EXPECT_FALSE(tree.HasData());
    EXPECT_TRUE(tree.GetQueryResult().empty());
}

TEST(FlatQuadtreeTest, RectanglesAreClampedToTheCellRange) {
    FlatQuadtree<int> tree;
    // 200 / 5 is cell 40, and the default range ends at cell 30. A rectangle wholly outside is
    // dropped, not moved to the edge cell.
    tree.Register(200, 200, 300, 300, 1);
    EXPECT_FALSE(tree.HasData());
    EXPECT_TRUE(tree.Query(200, 200, 300, 300).empty());
    // A rectangle reaching past the range is cut at its edge.
    tree.Register(140, 0, 1000, 1, 2);  // cells 28..30
    EXPECT_EQ(tree.Query(150, 0, 151, 1), (std::vector<int>{2}));
    EXPECT_TRUE(tree.Query(155, 0, 156, 1).empty());
    // A smaller range given at construction.
    FlatQuadtree<int> small(0, 0, 1, 1);
    // This covers cells -4 to 4 but is cut to 0 and 1, so the query in cell 1 finds the item and
    // the one in cell 2 does not.
    small.Register(-20, -20, 20, 20, 3);
    EXPECT_EQ(small.Query(5, 5, 9, 9), (std::vector<int>{3}));
    EXPECT_TRUE(small.Query(10, 10, 14, 14).empty());
}

TEST(FlatQuadtreeTest, TheCentreTruncatesTowardZero) {
    // Cells x -3..0: the centre is -1 (not -2), so the item of cell -1 comes first.
    FlatQuadtree<int> tree;
    tree.Register(-15, 0, -14, 1, 3);  // cell -3
    tree.Register(-10, 0, -9, 1, 2);   // cell -2
    tree.Register(-5, 0, -4, 1, 1);    // cell -1
    // After the centre the other cells follow in ascending order, -3 before -2. A centre rounded
    // down to -2 would give {2, 3, 1} instead.
    EXPECT_EQ(tree.Query(-15, 0, 4, 1), (std::vector<int>{1, 3, 2}));
}

TEST(FlatQuadtreeTest, AnItemRegisteredTwiceComesBackOnce) {
    FlatQuadtree<std::shared_ptr<int>> tree;
    auto item = std::make_shared<int>(5);
    tree.Register(0, 0, 1, 1, item);
    // The item now stands twice in cell (0, 0) and once in cell (1, 0), so the query meets it
    // three times.
    tree.Register(0, 0, 6, 1, item);
    // An assertion, not an expectation, because the next line reads element 0.
    ASSERT_EQ(tree.Query(0, 0, 6, 1).size(), 1u);
    EXPECT_EQ(tree.GetQueryResult()[0], item);
    // And a later query sees it again: the seen set is emptied after each query.
    EXPECT_EQ(tree.Query(0, 0, 1, 1).size(), 1u);
}

}  // namespace
