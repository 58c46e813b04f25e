// Rectangles against hand-computed values, the canvas scaler, canvas groups and screen to local
// round trips on overlay and camera canvases.
#include <cmath>
#include <vector>

#include "engine/Camera.h"
#include "engine/RectTransformUtility.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/UIBehaviour.h"

namespace {

using engine::RectTransform;
using engine::Vector2;
using kivtest::ExpectRect;
using kivtest::ExpectVec;

// Counts the dimension callbacks an object gets, so a test can tell a real change of its rectangle
// from a mere move along with the parent.
class DimensionCounter : public engine::UIBehaviour {
    KIV_TYPE(DimensionCounter, engine::UIBehaviour, "Test.DimensionCounter")
    void OnRectTransformDimensionsChange() override { ++calls; }
    int calls = 0;
};

class RectTable : public kivtest::UiTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the parent rectangle is placed under the canvas
        // it makes.
        UiTest::SetUp();
        parent = Rect("Parent", {400, 300});  // rect (-200, -150, 400, 300) around the canvas centre
    }
    RectTransform* parent = nullptr;
};

TEST_F(RectTable, AnchorsPivotsOffsetsInsetsAndStretch) {
    // One case: the first five vectors are set, the rest are expected. The rect is measured from
    // the object's own pivot, and local is that pivot's position measured from the parent's pivot.
    struct Row {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        engine::Rect rect;
        Vector2 local, offsetMin, offsetMax;
    };
    // Size is the span between the anchors plus sizeDelta: the stretched row gets 400 - 20 = 380
    // by 300 - 40 = 260. In the top-left row the anchor is the parent's corner (-200, 150), and
    // adding (5, -5) gives local (-195, 145). Its offsets are the rectangle's corners measured
    // from that anchor: 5 and -5 - 40 = -45 for the lower left, 105 and -5 for the upper right.
    const std::vector<Row> rows = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}, {-50, -25, 100, 50}, {10, 20},
         {-40, -5}, {60, 45}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {-190, -130, 380, 260}, {0, 0}, {10, 20},
         {-10, -20}},
        {"top-left pivot", {0, 1}, {0, 1}, {0, 1}, {100, 40}, {5, -5}, {0, -40, 100, 40}, {-195, 145}, {5, -45},
         {105, -5}},
        {"stretched across, bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 10}, {-200, 0, 400, 30}, {0, -140}, {0, 10},
         {0, 40}},
    };
    for (const Row& r : rows) {
        RectTransform* rt = Rect(r.what, {0, 0}, parent);
        rt->SetAnchorMin(r.anchorMin);
        rt->SetAnchorMax(r.anchorMax);
        rt->SetPivot(r.pivot);
        rt->SetSizeDelta(r.sizeDelta);
        rt->SetAnchoredPosition(r.anchored);
        ExpectRect(rt->rect(), r.rect, r.what);
        ExpectVec({rt->localPosition().x, rt->localPosition().y}, r.local, r.what);
        ExpectVec(rt->offsetMin(), r.offsetMin, r.what);
        ExpectVec(rt->offsetMax(), r.offsetMax, r.what);
    }

    // Offsets move one corner each.
    RectTransform* rt = Rect("offsets", {0, 0}, parent);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    // With the anchors on the parent's corners, the rectangle runs from (-190, -140) to (170,
    // 130). That is 360 x 270 around (-10, -5), so uneven offsets shift the pivot as well as the
    // size.
    rt->SetOffsetMin({10, 10});
    rt->SetOffsetMax({-30, -20});
    ExpectRect(rt->rect(), {-180, -135, 360, 270}, "offsets");
    ExpectVec({rt->localPosition().x, rt->localPosition().y}, {-10, -5}, "offsets: the centre moved");

    // Insets pin the rectangle to a parent edge.
    rt = Rect("inset", {50, 50}, parent);
    // Each call settles one axis and leaves the other alone. Left 10 with size 80 puts the centred
    // pivot at 10 + 40 = 50 from the left edge; top 20 with size 30 puts it at -(20 + 15) = -35
    // from the top.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 80);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 20, 30);
    const auto corners = rt->GetLocalCorners();
    ExpectVec(rt->anchoredPosition(), {50, -35}, "inset: anchored");
    EXPECT_NEAR(rt->localPosition().x + corners[0].x, -190, 1e-3) << "10 inside the left edge";
    EXPECT_NEAR(rt->localPosition().y + corners[1].y, 130, 1e-3) << "20 inside the top edge";
    // A second call on the horizontal axis replaces the first: the right side now lies at 200 - 5
    // = 195 and the width becomes 40.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 40);
    EXPECT_NEAR(rt->localPosition().x + rt->GetLocalCorners()[2].x, 195, 1e-3) << "5 inside the right edge";
}

TEST_F(RectTable, ChildrenKeepTheirAnchoredPositionAndHearSizeChanges) {
    RectTransform* corner = Rect("corner", {20, 20}, parent);
    // Both anchors on one point give a fixed size, while the anchors of "fill" span the parent.
    // Only the second kind can change size when the parent does.
    corner->SetAnchorMin({1, 1});
    corner->SetAnchorMax({1, 1});
    corner->SetPivot({1, 1});
    corner->SetAnchoredPosition({-10, -10});
    RectTransform* fill = Rect("fill", {0, 0}, parent);
    fill->SetAnchorMin({0, 0});
    fill->SetAnchorMax({1, 1});
    // The counters are added after the rectangles are set up, so the setters above do not count as
    // calls.
    auto* fixedCounter = Add<DimensionCounter>(corner);
    auto* fillCounter = Add<DimensionCounter>(fill);

    // The right edge moves from 200 to 300, which takes the corner child to 300 - 10 = 290. Its
    // anchored position is relative to the anchor and so stays the same.
    parent->SetSizeDelta({600, 300});
    EXPECT_NEAR(corner->localPosition().x, 290, 1e-3) << "follows the parent's right edge";
    ExpectVec(corner->anchoredPosition(), {-10, -10}, "kept");
    EXPECT_EQ(fixedCounter->calls, 0) << "its own size did not change";
    EXPECT_EQ(fillCounter->calls, 1);
    ExpectRect(fill->rect(), {-300, -150, 600, 300}, "stretched child");

    // Anchors and pivot changes keep the anchored position too.
    corner->SetPivot({0.5f, 0.5f});
    // The size is still 20 x 20, but the rect measured from the pivot goes from (-20, -20) to
    // (-10, -10) at its lower left. This counts as a change of dimensions, unlike the move with
    // the parent above.
    ExpectVec(corner->anchoredPosition(), {-10, -10}, "pivot changed");
    EXPECT_EQ(fixedCounter->calls, 1) << "the rectangle moved around its pivot";
}

class CanvasScaling : public kivtest::UiTest {};

TEST_F(CanvasScaling, ReferenceResolutionMatchedByTheLogBlend) {
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1920, 1080});
    struct Row {
        int w, h;
        float match, scale;
    };
    // The width ratio is 1.21875 while the height ratio of 1080 is 1.
    const float wide = 2340.0f / 1920.0f;
    // The match value blends the logarithms of the two ratios, so halfway is their geometric mean:
    // sqrt(1.21875 x 1), about 1.104, and not the average 1.109. At 1280 x 720 both ratios are
    // 2/3, so the match value makes no difference.
    const std::vector<Row> rows = {
        {1920, 1080, 0, 1},          {1920, 1080, 0.5f, 1},         {1920, 1080, 1, 1},
        {2340, 1080, 0, wide},       {2340, 1080, 0.5f, std::sqrt(wide)}, {2340, 1080, 1, 1},
        {1280, 720, 0, 2.0f / 3},    {1280, 720, 0.5f, 2.0f / 3},   {1280, 720, 1, 2.0f / 3},
    };
    for (const Row& r : rows) {
        engine::Screen::SetResolution(r.w, r.h);
        scaler->SetMatchWidthOrHeight(r.match);
        // The new resolution and match value reach the canvas during the frame, so the scale is
        // read only afterwards.
        Frame();
        const std::string what = std::to_string(r.w) + "x" + std::to_string(r.h) + " match " + std::to_string(r.match);
        EXPECT_NEAR(canvas->scaleFactor(), r.scale, 1e-4) << what;
        // The root rectangle is the screen over the scale, centred on the screen.
        ExpectVec(canvasRect->sizeDelta(), {r.w / r.scale, r.h / r.scale}, what, 1e-2f);
        ExpectVec({canvasRect->position().x, canvasRect->position().y}, {r.w / 2.0f, r.h / 2.0f}, what);
        EXPECT_NEAR(canvasRect->localScale().x, r.scale, 1e-4) << what;
    }
    scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
    // ScaleFor works from the size it is given, so neither a screen change nor a frame is needed.
    // Expand takes the smaller of the two ratios, 1, and Shrink the larger, 1.21875.
    EXPECT_NEAR(scaler->ScaleFor({2340, 1080}), 1.0f, 1e-5);
    scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Shrink);
    EXPECT_NEAR(scaler->ScaleFor({2340, 1080}), wide, 1e-5);
}

TEST_F(CanvasScaling, ScreenAndLocalRoundTripsOnOverlayAndCameraCanvases) {
    canvas->SetScaleFactor(2);
    Frame();
    RectTransform* item = Rect("item", {100, 60});
    item->SetAnchoredPosition({-150, 80});
    // The rotation makes sure the way back undoes more than a shift and a scale.
    item->SetLocalEulerAngles({0, 0, 30});

    // Takes points from the item's local space to the world, on to the screen and back again.
    // Without a camera the world point already is the screen point, as on an overlay canvas.
    auto roundTrip = [&](const engine::Camera* cam, const char* what) {
        // The points are the pivot, the lower-left corner of the 100 x 60 item and a point in the
        // opposite quarter, so a swapped axis or sign would show.
        for (Vector2 p : {Vector2{0, 0}, Vector2{-50, -30}, Vector2{40, 25}}) {
            const engine::Vector3 world = item->TransformPoint({p.x, p.y, 0});
            const engine::Vector3 s = cam != nullptr ? cam->WorldToScreenPoint(world) : world;
            Vector2 back;
            ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*item, {s.x, s.y}, cam, back))
                << what;
            ExpectVec(back, p, what, 2e-2f);
        }
    };
    // Overlay: world units are pixels; the item's pivot sits 2 x (-150, 80) off the screen centre.
    ExpectVec({item->position().x, item->position().y}, {640 - 300, 360 + 160}, "overlay pivot");
    roundTrip(nullptr, "overlay");

    auto* camObject = engine::SceneObject::Create("UI camera");
    auto* cam = camObject->AddComponent<engine::Camera>();
    // The camera stands away from the origin, so the canvas has to be placed relative to it for
    // the corner checks to hold.
    camObject->transform().SetPosition({5, -3, -20});
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    // The change of render mode is applied to the canvas rectangle in the frame; the corners are
    // read after it.
    Frame();
    // The canvas fills the camera's view: its corners land on the screen's corners.
    const auto corners = canvasRect->GetWorldCorners();
    const engine::Vector3 lowerLeft = cam->WorldToScreenPoint(corners[0]);
    const engine::Vector3 upperRight = cam->WorldToScreenPoint(corners[2]);
    ExpectVec({lowerLeft.x, lowerLeft.y}, {0, 0}, "camera: lower-left", 1e-2f);
    ExpectVec({upperRight.x, upperRight.y}, {1280, 720}, "camera: upper-right", 1e-2f);
    // The z of a screen point is its depth in front of the camera, which for the canvas plane is
    // the plane distance.
    EXPECT_NEAR(lowerLeft.z, canvas->planeDistance(), 1e-3);
    roundTrip(cam, "camera");
}

TEST_F(CanvasScaling, CanvasGroupsMultiplyUntilOneIgnoresItsParents) {
    RectTransform* panel = Rect("panel", {100, 100});
    RectTransform* leaf = Rect("leaf", {10, 10}, panel);
    // The leaf has no group itself: its values come from walking up through the panel's group to
    // the one on the canvas, here 0.5 x 0.5 = 0.25.
    auto* outer = canvasObject->AddComponent<engine::CanvasGroup>();
    auto* inner = Add<engine::CanvasGroup>(panel);
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.5f);
    inner->SetInteractable(false);
    EXPECT_FLOAT_EQ(engine::CanvasGroup::InheritedAlpha(*leaf), 0.25f);
    EXPECT_FALSE(engine::CanvasGroup::Interactable(*leaf));
    // A group acts on its own object and what lies below it, so the panel's setting does not reach
    // up to the canvas.
    EXPECT_TRUE(engine::CanvasGroup::Interactable(*canvasRect));
    // The walk now stops at the inner group, which leaves its own 0.5 as the result.
    inner->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(engine::CanvasGroup::InheritedAlpha(*leaf), 0.5f);
    outer->SetBlocksRaycasts(false);
    EXPECT_TRUE(engine::CanvasGroup::BlocksRaycasts(*leaf)) << "the inner group ignores the outer";
    // A disabled group drops out together with its ignore flag. The walk goes on to the outer
    // group, whose blocking is off.
    inner->SetEnabled(false);
    EXPECT_FALSE(engine::CanvasGroup::BlocksRaycasts(*leaf));
    inner->SetAlpha(2);
    EXPECT_FLOAT_EQ(inner->alpha(), 1.0f) << "clamped";
}

}  // namespace
