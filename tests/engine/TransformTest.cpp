/*
 * Checks the maths types first and then the transforms that rest on them. The maths tests fix the
 * conventions: the order of Euler turns, the direction each turn takes and the storage order of
 * matrices. The transform tests build small hierarchies and compare world and local values, moves
 * in either space, reparenting and sibling order with results worked out by hand. Rotated values
 * are compared with a tolerance.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Compares the angle between the two, not their components, because q and -q are the same
// rotation.
void ExpectSameRotation(Quaternion a, Quaternion b) { EXPECT_LT(Quaternion::Angle(a, b), 1e-2f); }

TEST(Math, EulerAnglesFollowTheZThenXThenYOrder) {
    struct Row {
        Vector3 euler;
        Vector3 forward;  // where +Z ends up
    };
    // Positive yaw takes +Z to +X and positive pitch takes it down to -Y; roll turns about Z
    // itself and leaves it alone.
    for (const Row& row : std::vector<Row>{{{0, 90, 0}, {1, 0, 0}},
                                          {{90, 0, 0}, {0, -1, 0}},
                                          {{0, 0, 90}, {0, 0, 1}},
                                          {{0, 180, 0}, {0, 0, -1}},
                                          {{-90, 0, 0}, {0, 1, 0}}}) {
        SCOPED_TRACE(testing::Message() << row.euler.x << "," << row.euler.y << "," << row.euler.z);
        ExpectNear(Quaternion::Euler(row.euler) * Vector3::Forward(), row.forward);
    }
    // A product applies its rightmost factor first: 60 about Z, then 30 about X, then 45 about Y.
    Quaternion composed = Quaternion::AngleAxis(45, Vector3::Up()) * Quaternion::AngleAxis(30, Vector3::Right()) *
                          Quaternion::AngleAxis(60, Vector3::Forward());
    ExpectSameRotation(Quaternion::Euler(30, 45, 60), composed);

    // Extraction gives angles in [0, 360) that rebuild the same rotation, also at the poles.
    for (Vector3 e : std::vector<Vector3>{{30, 45, 60}, {-30, 10, 0}, {89, 200, 300}, {90, 30, 0}, {270, 0, 45}}) {
        // With x at 90 or 270, yaw and roll turn about the same line, so several triples describe
        // one rotation. The test therefore rebuilds the rotation instead of expecting the same
        // angles back.
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        ExpectSameRotation(Quaternion::Euler(back), Quaternion::Euler(e));
    }
    ExpectNear(Quaternion::Euler(-30, 0, 0).EulerAngles(), {330, 0, 0});
}

TEST(Math, MatricesInvertAndLookRotationFaces) {
    Matrix4x4 m = Matrix4x4::TRS({1, -2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 0.5f});
    Matrix4x4 id = m * m.Inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    // A rotation has determinant 1, so the scale alone counts: 2 * 3 * 0.5 = 3.
    EXPECT_NEAR(m.Determinant(), 3.0f, 1e-4f);
    ExpectNear(m.MultiplyPoint3x4({0, 0, 0}), {1, -2, 3});

    Vector3 dir = Vector3{1, 1, 0}.Normalized();
    ExpectNear(Quaternion::LookRotation(dir) * Vector3::Forward(), dir);
    // Looking straight up is the awkward case, as the view direction is then parallel to the usual
    // up direction.
    ExpectNear(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up());
    EXPECT_TRUE((engine::Rect{0, 0, 2, 2}.Contains({1.9f, 0})));
    // The far edge is outside: x = 2 is refused in a rectangle from 0 to 2, while 1.9 is in.
    EXPECT_FALSE((engine::Rect{0, 0, 2, 2}.Contains({2, 0})));
}

TEST(Math, MatrixRowsAndColumnsAreWrittenInPlaceAndChecked) {
    Matrix4x4 m = Matrix4x4::Zero();
    m.SetRow(1, {1, 2, 3, 4});
    // Row 1 and column 3 share one cell, and the later write wins: the 4 becomes 6.
    m.SetColumn(3, {5, 6, 7, 8});
    EXPECT_EQ(m.GetRow(1), (engine::Vector4{1, 2, 3, 6}));
    EXPECT_EQ(m.GetColumn(3), (engine::Vector4{5, 6, 7, 8}));
    EXPECT_EQ(m(1, 0), 1.0f);
    EXPECT_EQ(m.GetColumn(0), (engine::Vector4{0, 1, 0, 0}));
    // The nearest bad index on either side of 0 to 3.
    for (int bad : {-1, 4}) {
        EXPECT_THROW(m.GetRow(bad), std::out_of_range);
        EXPECT_THROW(m.SetColumn(bad, {}), std::out_of_range);
    }
    // The values are listed column by column: {0, 1, 0, 0} is column 0 and {5, 6, 7, 8} is column
    // 3.
    EXPECT_EQ(m, (Matrix4x4{{0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 5, 6, 7, 8}}));
}

class Transforms : public kivtest::EngineTest {
protected:
    Transform& Make(const char* name, Transform* parent = nullptr) {
        auto* o = SceneObject::Create(name);
        // Parented with the world flag off, so the new object keeps its local values and sits at
        // the parent's origin.
        if (parent != nullptr) o->transform().SetParent(parent, false);
        return o->transform();
    }
};

TEST_F(Transforms, WorldValuesComeThroughTheParents) {
    Transform& parent = Make("parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& child = Make("child", &parent);
    child.SetLocalPosition({1, 0, 0});

    // Scale first, then turn, then move: {1, 0, 0} doubles to {2, 0, 0}, the quarter turn makes it
    // {0, 0, -2}, and the parent's position adds {10, 0, 0}.
    ExpectNear(child.position(), {10, 0, -2});
    ExpectNear(child.forward(), {1, 0, 0});
    ExpectNear(child.lossyScale(), {2, 2, 2});
    ExpectNear(child.InverseTransformPoint(child.TransformPoint({3, 4, 5})), {3, 4, 5});
    ExpectNear(child.worldToLocalMatrix().MultiplyPoint3x4(child.position()), {0, 0, 0});

    child.SetPosition({10, 5, 0});
    // Setting a world position works back through the parent: {10, 5, 0} less {10, 0, 0} leaves
    // {0, 5, 0}, halved by the scale.
    ExpectNear(child.localPosition(), {0, 2.5f, 0});
    child.SetRotation(Quaternion::Identity());
    // To face as the world does, the child must undo its parent's turn of 90.
    ExpectSameRotation(child.localRotation(), Quaternion::Euler(0, -90, 0));
}

TEST_F(Transforms, MovesAndTurnsInTheObjectsOwnFrameOrTheWorlds) {
    using engine::Space;
    // An object turned a quarter about up: its forward is the world's +x, its right the world's -z.
    struct Row {
        const char* what;
        void (*op)(Transform&);
        Vector3 position, forward, up;
    };
    const Vector3 start{1, 2, 3};
    // For "around", the offset from the pivot {1, 0, 0} is {0, 2, 3}. A quarter turn about up
    // makes it {3, 2, 0}, so the object ends at {4, 2, 0}, and its forward turns from +x to -z
    // with it.
    for (const Row& row : std::vector<Row>{
             {"translate self", [](Transform& t) { t.Translate({0, 0, 2}); }, {3, 2, 3}, {1, 0, 0}, {0, 1, 0}},
             {"translate world", [](Transform& t) { t.Translate({0, 0, 2}, Space::World); }, {1, 2, 5}, {1, 0, 0}, {0, 1, 0}},
             {"euler self", [](Transform& t) { t.Rotate(Vector3{90, 0, 0}); }, start, {0, -1, 0}, {1, 0, 0}},
             {"euler world", [](Transform& t) { t.Rotate(Vector3{90, 0, 0}, Space::World); }, start, {1, 0, 0}, {0, 0, 1}},
             {"axis self", [](Transform& t) { t.Rotate(Vector3::Right(), 90); }, start, {0, -1, 0}, {1, 0, 0}},
             {"axis world", [](Transform& t) { t.Rotate(Vector3::Right(), 90, Space::World); }, start, {1, 0, 0}, {0, 0, 1}},
             {"around", [](Transform& t) { t.RotateAround({1, 0, 0}, Vector3::Up(), 90); }, {4, 2, 0}, {0, 0, -1}, {0, 1, 0}},
         }) {
        SCOPED_TRACE(row.what);
        Transform& t = Make(row.what);
        t.SetPosition(start);
        t.SetEulerAngles({0, 90, 0});
        // Applied after the pose is set, since the expected vectors count on the quarter turn.
        row.op(t);
        ExpectNear(t.position(), row.position);
        ExpectNear(t.forward(), row.forward);
        ExpectNear(t.up(), row.up);
    }
    // Under a turned and scaled parent the world values still follow: a move along the world's x.
    Transform& parent = Make("parent");
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& child = Make("child", &parent);
    child.Translate({1, 0, 0}, Space::World);
    ExpectNear(child.position(), {1, 0, 0});
    // The child's forward is the world's +x through the parent's turn. The distance is in world
    // units: the parent's scale of 2 does not stretch the step of 1.
    child.Translate({0, 0, 1});
    ExpectNear(child.position(), {2, 0, 0});
}

TEST_F(Transforms, ReparentingKeepsWorldOrLocalValues) {
    Transform& a = Make("a");
    a.SetLocalPosition({5, 0, 0});
    a.SetLocalEulerAngles({0, 0, 45});
    a.SetLocalScale({2, 2, 2});
    struct Row {
        bool worldStays;
        Vector3 position, scale;
    };
    for (const Row& row : std::vector<Row>{{true, {1, 1, 1}, {1, 1, 1}}, {false, {6, 0, 0}, {2, 2, 2}}}) {
        SCOPED_TRACE(row.worldStays ? "world stays" : "local stays");
        Transform& c = Make("c");
        c.SetLocalPosition({1, 1, 1});
        // With the world kept, the local scale has to become 0.5 to cancel the parent's 2. With
        // the local values kept, the child takes on the parent's scale and its world scale is 2.
        c.SetParent(&a, row.worldStays);
        EXPECT_EQ(c.parent(), &a);
        if (row.worldStays) {
            ExpectNear(c.position(), row.position);
            ExpectSameRotation(c.rotation(), Quaternion::Identity());
        } else {
            ExpectNear(c.localPosition(), {1, 1, 1});
        }
        ExpectNear(c.lossyScale(), row.scale);
        c.SetParent(nullptr);
        EXPECT_EQ(c.parent(), nullptr);
    }
}

TEST_F(Transforms, HierarchyOrderPathsAndCycles) {
    Transform& root = Make("root");
    Transform& a = Make("a", &root);
    Transform& b = Make("b", &root);
    Transform& deep = Make("deep", &a);
    EXPECT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.GetChild(1), &b);
    // An index past the last child gives null.
    EXPECT_EQ(root.GetChild(2), nullptr);

    struct Row {
        const char* path;
        Transform* expected;
    };
    // Find walks the path from the direct children, so "deep" is found through "a" but not by its
    // bare name. An empty path finds nothing, not the root itself.
    for (const Row& row : std::vector<Row>{{"a", &a}, {"a/deep", &deep}, {"deep", nullptr}, {"a/missing", nullptr}, {"", nullptr}}) {
        EXPECT_EQ(root.Find(row.path), row.expected) << row.path;
    }

    b.SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0), &b);
    // Moving b to the front pushes a from 0 to 1.
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    a.SetSiblingIndex(0);
    EXPECT_EQ(root.GetChild(0), &a);
    EXPECT_TRUE(deep.IsChildOf(root));
    EXPECT_EQ(&deep.root(), &root);

    // The request is refused with a logged error and the root keeps having no parent.
    root.SetParent(&deep);  // a cycle
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error, "descendant"), 1);

    // Moving under an inactive parent deactivates in the hierarchy.
    b.sceneObject().SetActive(false);
    deep.SetParent(&b);
    EXPECT_FALSE(deep.sceneObject().activeInHierarchy());
    // The object's own flag is untouched; only the state that includes its parents changes.
    EXPECT_TRUE(deep.sceneObject().activeSelf());
    // Lets go of both direct children, a and the inactive b, leaving each without a parent.
    root.DetachChildren();
    EXPECT_EQ(root.childCount(), 0);
    EXPECT_EQ(a.parent(), nullptr);
}

}  // namespace
