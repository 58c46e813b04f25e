// Geometry helpers against the engine's real cameras, canvases and rect transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/GeometryUtil.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EngineTestSupport.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using Framework::GeometryUtil;

// The tolerance absorbs the float rounding of projections and rotations; the text names the check
// that failed.
void ExpectNear(Vector3 a, Vector3 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

void ExpectNear(Vector2 a, Vector2 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

TEST(GeometryUtilTest, FloatsPositionsAndAngles) {
    struct Case {
        float a, b;
        bool equal;
    };
    // A difference of exactly epsilon is not below it.
    for (const Case& c : {Case{0, 0.01f, false}, Case{1, 1.005f, true}, Case{1, 1.02f, false}, Case{-3, -3.009f, true}}) {
        // The limit is 0.01 on the absolute difference: 1 and 1.005 differ by 0.005 and count as
        // equal, 1 and 1.02 do not. The sign of the values plays no part.
        EXPECT_EQ(GeometryUtil::IsFloatEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    }
    EXPECT_TRUE(GeometryUtil::IsPosEqual({1, 2, 3}, {1.005f, 1.995f, 3}));
    EXPECT_FALSE(GeometryUtil::IsPosEqual({1, 2, 3}, {1, 2, 3.02f})) << "z takes part";

    struct Angle {
        float a, b, subtracted, added;
    };
    // Results are brought into the range from 0 up to but not including 360: 10 - 20 = -10 becomes
    // 350, 350 + 20 = 370 becomes 10, and 720 + 360 = 1080 becomes 0.
    for (const Angle& c : {Angle{10, 20, 350, 30}, Angle{350, 20, 330, 10}, Angle{180, 180, 0, 0},
                           Angle{370, 0, 10, 10}, Angle{-30, 0, 330, 330}, Angle{720, -360, 0, 0}}) {
        EXPECT_FLOAT_EQ(GeometryUtil::SubstractAngle(c.a, c.b), c.subtracted) << c.a << " - " << c.b;
        EXPECT_FLOAT_EQ(GeometryUtil::AddAngle(c.a, c.b), c.added) << c.a << " + " << c.b;
    }

    struct XAxis {
        Vector3 from, to;
        float degrees;
    };
    // The expected value is the acute angle between the line and the x axis, seen in the xy plane.
    // Direction and z do not count: (-1, 1, 5) gives 45 and (1, -1.732, 0) gives 60. A vertical
    // line gives 90, and points that differ only in z give 0.
    for (const XAxis& c : {XAxis{{0, 0, 0}, {-1, 1, 5}, 45}, XAxis{{0, 0, 0}, {1, 0, 9}, 0}, XAxis{{0, 0, 0}, {-2, 0, 0}, 0},
                           XAxis{{1, 1, 0}, {1, 3, 0}, 90}, XAxis{{0, 0, 0}, {1, -std::sqrt(3.0f), 0}, 60},
                           XAxis{{2, 2, 2}, {2, 2, 7}, 0}}) {
        EXPECT_NEAR(GeometryUtil::CalculateAngleOfXAxis(c.from, c.to), c.degrees, 1e-3)
            << c.to.x << "," << c.to.y << "," << c.to.z;
    }
}

TEST(GeometryUtilTest, SurfaceNormalsAndVectorEdits) {
    // Here a - c is (1, 0, 0) and b - c is (0, 1, 0), so the cross product is (0, 0, 1). Swapping
    // a and b flips its sign.
    ExpectNear(GeometryUtil::GetSurfaceNormalVec({1, 0, 0}, {0, 1, 0}, {0, 0, 0}), {0, 0, 1}, "(a - c) x (b - c)");
    ExpectNear(GeometryUtil::GetSurfaceNormalVec({0, 1, 0}, {1, 0, 0}, {0, 0, 0}), {0, 0, -1}, "order matters");
    ExpectNear(GeometryUtil::GetSurfaceNormalVec({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), {0, 0, 0}, "collinear");
    // With the first three corners, a - c = (0, 0, -4) and b - c = (3, 0, -4). Their cross product
    // is (0, -12, 0), which has length 1 after normalising. The fourth corner lies off that plane
    // and must not change the result.
    const std::vector<Vector3> four{{0, 0, 5}, {3, 0, 5}, {0, 0, 9}, {7, 7, 7}};
    ExpectNear(GeometryUtil::GetSurfaceNormalVec(&four), {0, -1, 0}, "the first three corners");
    const std::vector<Vector3> two{{0, 0, 0}, {1, 0, 0}};
    // Too few corners and a null list are told apart by exception type.
    EXPECT_THROW(GeometryUtil::GetSurfaceNormalVec(&two), std::out_of_range);
    EXPECT_THROW(GeometryUtil::GetSurfaceNormalVec(nullptr), std::invalid_argument);

    EXPECT_EQ(GeometryUtil::ChangeVector2({1, 2}, 0, 9), (Vector2{9, 2}));
    EXPECT_EQ(GeometryUtil::ChangeVector2({1, 2}, 1, 9), (Vector2{1, 9}));
    EXPECT_EQ(GeometryUtil::ChangeVector3({1, 2, 3}, 2, 9), (Vector3{1, 2, 9}));
    // The index picks the component, 0 for x, 1 for y and 2 for z, so the first index past the end
    // and a negative one are both refused.
    EXPECT_THROW(GeometryUtil::ChangeVector2({1, 2}, 2, 9), std::out_of_range);
    EXPECT_THROW(GeometryUtil::ChangeVector3({1, 2, 3}, -1, 9), std::out_of_range);

    // The call also stores its result in the shared gVec3, so a later call overwrites what an
    // earlier one left there.
    EXPECT_EQ(Framework::GlobalObject::GetGlobalVector3(4, 5, 6), (Vector3{4, 5, 6}));
    EXPECT_EQ(Framework::GlobalObject::gVec3, (Vector3{4, 5, 6}));
}

// A world camera at the origin looking along +z, 90 degrees of view on 1000 x 1000 pixels (at a
// distance d the view spans 2d), and a 1000 x 1000 canvas whose rect transform sits at (500, 500)
// so that overlay world units are screen pixels.
class GeometryFixture : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        camera = MakeCamera("World camera", {0, 0, 0});
        canvasObject = engine::SceneObject::Create("Canvas");
        canvasRect = canvasObject->AddComponent<engine::RectTransform>();
        canvasRect->SetSizeDelta({1000, 1000});
        canvasRect->SetLocalPosition({500, 500, 0});
        canvas = canvasObject->AddComponent<engine::Canvas>();
    }
    // With 90 degrees of view, half the view is as wide as the distance. At 10 units the view
    // spans 20 units over 1000 pixels, so one unit is 50 pixels; the projected numbers in the
    // tests below rest on this.
    engine::Camera* MakeCamera(const char* name, Vector3 at) {
        auto* cam = engine::SceneObject::Create(name)->AddComponent<engine::Camera>();
        cam->SetFieldOfView(90);
        cam->SetPixelRect({0, 0, 1000, 1000});
        cam->transform().SetPosition(at);
        return cam;
    }
    // Creates a rectangle under the canvas. The position is local to the canvas, so with the
    // canvas at (500, 500) a local (-400, -400) ends up at world (100, 100).
    engine::RectTransform* Item(Vector2 size, Vector3 localPos) {
        auto* object = engine::SceneObject::Create("Item");
        object->transform().SetParent(canvasRect, false);
        auto* rect = object->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta(size);
        rect->SetLocalPosition(localPos);
        return rect;
    }
    // Puts the canvas in front of a camera 10 units behind it, its rect transform at the origin.
    engine::Camera* CameraCanvas() {
        // The camera looks along +z from z = -10 and the canvas is at z = 0, so the distance is 10
        // and one canvas unit covers 50 pixels. With the canvas at the origin, a child's local
        // position is also its world position.
        engine::Camera* ui = MakeCamera("UI camera", {0, 0, -10});
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(ui);
        canvasRect->SetLocalPosition({0, 0, 0});
        return ui;
    }

    // These point to objects made afresh in SetUp; the fixture itself does not delete them.
    engine::Camera* camera = nullptr;
    engine::SceneObject* canvasObject = nullptr;
    engine::RectTransform* canvasRect = nullptr;
    engine::Canvas* canvas = nullptr;
};

TEST_F(GeometryFixture, ViewSizeAndScreenToWorldAtAReferenceDepth) {
    // The sign of the distance is ignored: 2 * 10 * tan(45) = 20.
    EXPECT_NEAR(GeometryUtil::GetViewHeight(-10, *camera), 20, 1e-3);
    // Twice as many pixels across as down doubles the width: a height of 20 at distance 10 becomes
    // a width of 40. The square rect is put back afterwards because the checks below depend on it.
    camera->SetPixelRect({0, 0, 2000, 1000});
    EXPECT_NEAR(GeometryUtil::GetViewWith(10, *camera), 40, 1e-3);
    camera->SetPixelRect({0, 0, 1000, 1000});

    ExpectNear(GeometryUtil::ScreenTo3DWorldPoint({500, 500}, *camera, {3, 4, 10}), {0, 0, 10}, "centre");
    // The reference point supplies only the depth, 10. The pixel is 500 right of and 250 above the
    // centre, which at 50 pixels per unit gives (10, 5).
    ExpectNear(GeometryUtil::ScreenTo3DWorldPoint({1000, 750}, *camera, {3, 4, 10}), {10, 5, 10}, "right edge");
    // Depth is measured along the view axis from the camera's own position and direction.
    camera->transform().SetPosition({0, 0, -5});
    camera->transform().SetEulerAngles({0, 90, 0});  // looking along +x
    // From the camera at (0, 0, -5) the reference point lies 20 units along +x. Its height of 7 is
    // across the view axis and so does not count.
    ExpectNear(GeometryUtil::ScreenTo3DWorldPoint({500, 500}, *camera, {20, 7, -5}), {20, 0, -5}, "turned camera");
}

TEST_F(GeometryFixture, RectSizesUnderTheCurrentAnchors) {
    engine::RectTransform* rect = Item({-100, -200}, {});
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    // The anchors span the whole 1000 x 1000 parent, so the size delta is added to that: 1000 -
    // 100 = 900 wide and 1000 - 200 = 800 high.
    EXPECT_FLOAT_EQ(GeometryUtil::GetWidth(*rect), 900);
    EXPECT_FLOAT_EQ(GeometryUtil::GetHeight(*rect), 800);
    EXPECT_EQ(GeometryUtil::GetSize(*rect), (Vector2{900, 800}));
    EXPECT_FLOAT_EQ(GeometryUtil::GetSize(*rect, 1), 800);
    // Reading an axis past y yields 0, whereas setting one throws, as checked below.
    EXPECT_FLOAT_EQ(GeometryUtil::GetSize(*rect, 2), 0);

    GeometryUtil::SetWidth(*rect, 500);
    EXPECT_FLOAT_EQ(GeometryUtil::GetWidth(*rect), 500);
    // The parent's share of 1000 stays, so a width of 500 needs a size delta of 500 - 1000 = -500.
    EXPECT_FLOAT_EQ(rect->sizeDelta().x, -500) << "stretched anchors keep their share";
    GeometryUtil::SetSize(*rect, 1, 300);
    EXPECT_EQ(GeometryUtil::GetSize(*rect), (Vector2{500, 300}));
    EXPECT_THROW(GeometryUtil::SetSize(*rect, 2, 1), std::out_of_range);

    rect->SetAnchoredPosition({10, 20});
    GeometryUtil::SetAnchorPosX(*rect, -5);
    EXPECT_EQ(rect->anchoredPosition(), (Vector2{-5, 20}));
    GeometryUtil::SetAnchorPosY(*rect, 7);
    EXPECT_EQ(rect->anchoredPosition(), (Vector2{-5, 7}));
}

TEST_F(GeometryFixture, ContainsScreenPointOnOverlayAndCameraCanvases) {
    // 200 x 100 around world (100, 100): x in [0, 200), y in [50, 150).
    engine::RectTransform* rect = Item({200, 100}, {-400, -400, 0});
    struct Case {
        Vector3 point;
        bool inside;
    };
    // The lower edges belong to the rectangle and the upper ones do not, so two rectangles side by
    // side never both claim a point on their common edge.
    for (const Case& c : {Case{{0, 100, 0}, true}, Case{{200, 100, 0}, false}, Case{{100, 50, 0}, true},
                          Case{{100, 150, 0}, false}, Case{{199.9f, 149.9f, 0}, true}, Case{{-1, 100, 0}, false}}) {
        EXPECT_EQ(GeometryUtil::RectContainsScreenPoint(c.point, *canvas, *rect, nullptr), c.inside)
            << c.point.x << "," << c.point.y;
    }
    rect->SetLocalScale({2, 2, 1});  // x in [-100, 300)
    // Doubling the scale widens the half width from 100 to 200 around x = 100. The point at -50
    // would be outside at scale 1.
    EXPECT_TRUE(GeometryUtil::RectContainsScreenPoint({-50, 100, 0}, *canvas, *rect, nullptr));
    EXPECT_FALSE(GeometryUtil::RectContainsScreenPoint({300, 100, 0}, *canvas, *rect, nullptr));

    // 10 x 10 at the origin, 10 units in front of the UI camera: screen x and y in [250, 750).
    engine::Camera* ui = CameraCanvas();
    rect->SetLocalScale({1, 1, 1});
    rect->SetSizeDelta({10, 10});
    rect->SetLocalPosition({0, 0, 0});
    // At 50 pixels per unit, screen x 700 is 4 units right of the centre and inside the half width
    // of 5, while 800 is 6 units out. Likewise 260 maps to -4.8 and 200 to -6.
    EXPECT_TRUE(GeometryUtil::RectContainsScreenPoint({700, 500, 0}, *canvas, *rect, ui));
    EXPECT_TRUE(GeometryUtil::RectContainsScreenPoint({260, 260, 0}, *canvas, *rect, ui));
    EXPECT_FALSE(GeometryUtil::RectContainsScreenPoint({800, 500, 0}, *canvas, *rect, ui));
    EXPECT_FALSE(GeometryUtil::RectContainsScreenPoint({500, 200, 0}, *canvas, *rect, ui));
}

TEST_F(GeometryFixture, CanvasAndScreenPositionsOfAPivot) {
    engine::RectTransform* rect = Item({50, 50}, {100, -50, 0});
    // The canvas offset is added to the local position: 100 + 500 = 600 and -50 + 500 = 450.
    // LocalToCanvasPos takes it off again.
    ExpectNear(GeometryUtil::LocalToScreenPos(*rect, *canvas), {600, 450}, "overlay: world position");
    ExpectNear(GeometryUtil::LocalToCanvasPos(*rect, *canvas), {100, -50}, "overlay: back in canvas space");
    // The result is relative to the item's pivot at (600, 450), not to the canvas.
    ExpectNear(GeometryUtil::ScreenToLocalPos({650, 470}, *rect, nullptr), {50, 20}, "overlay: screen to local");

    engine::Camera* ui = CameraCanvas();
    rect->SetLocalPosition({5, 2, 0});
    // 500 + 5 * 50 = 750 and 500 + 2 * 50 = 600.
    ExpectNear(GeometryUtil::LocalToScreenPos(*rect, *canvas), {750, 600}, "camera: projection");
    ExpectNear(GeometryUtil::LocalToCanvasPos(*rect, *canvas), {5, 2}, "camera: back in canvas space");
    // The pixel meets the canvas plane at world (5, 0), which is 2 below the pivot at (5, 2).
    ExpectNear(GeometryUtil::ScreenToLocalPos({750, 500}, *rect, ui), {0, -2}, "camera: screen to local");

    // A camera canvas that lost its camera cannot project: an error, not a guess.
    canvas->SetWorldCamera(nullptr);
    EXPECT_THROW(GeometryUtil::LocalToScreenPos(*rect, *canvas), std::invalid_argument);
    // A camera looking along the rectangle's plane never meets it.
    ui->transform().SetEulerAngles({0, 90, 0});
    ExpectNear(GeometryUtil::ScreenToLocalPos({500, 500}, *rect, ui), {0, 0}, "parallel ray");
}

TEST_F(GeometryFixture, WorldPointUnderAUserInterfacePlane) {
    engine::RectTransform* plane = Item({1000, 1000}, {-500, -500, 0});  // world (0, 0, 0), facing -z
    // Starting away from 0 lets the checks see that each output is really written, z included.
    float x = 1, y = 1, z = 1;
    // (5, 0, 10) is at screen (750, 500); shifted by (10, -20) it meets the overlay plane there.
    EXPECT_TRUE(GeometryUtil::WorldTo2DCameraPoint(5, 0, 10, *camera, *plane, nullptr, 10, -20, x, y, z));
    // At depth 10 the point lies 5 * 50 = 250 pixels right of the centre, at (750, 500). The shift
    // is applied in pixels after the projection, giving (760, 480).
    ExpectNear({x, y, z}, {760, 480, 0}, "overlay");
    EXPECT_EQ(Framework::GlobalObject::gVec3, (Vector3{5, 0, 10})) << "the scratch vector carries the point";

    engine::Camera* ui = MakeCamera("UI camera", {0, 0, -10});
    EXPECT_TRUE(GeometryUtil::WorldTo2DCameraPoint(5, 0, 10, *camera, *plane, ui, 0, 0, x, y, z));
    // The UI camera is also 10 units from its plane, so pixel (750, 500) leads back to 5 units
    // right of the centre.
    ExpectNear({x, y, z}, {5, 0, 0}, "through the UI camera");

    ui->transform().SetEulerAngles({0, 90, 0});
    // On failure the function returns false and sets all outputs to 0, so the (5, 0, 0) of the
    // previous call does not linger.
    EXPECT_FALSE(GeometryUtil::WorldTo2DCameraPoint(5, 0, 10, *camera, *plane, ui, 0, 0, x, y, z));
    ExpectNear({x, y, z}, {0, 0, 0}, "a ray parallel to the plane");
    ui->transform().SetEulerAngles({0, 180, 0});
    EXPECT_FALSE(GeometryUtil::WorldTo2DCameraPoint(5, 0, 10, *camera, *plane, ui, 0, 0, x, y, z))
        << "a plane behind the camera";
}

}  // namespace
