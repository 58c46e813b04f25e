// The tutorial mask's mesh and hole over a full-screen canvas, its targets and the events it
// passes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/ui/CanvasRenderer.h"
#include "support/UiScenario.h"
#include "ui/widgets/GuideHighlightMask.h"

namespace {

using engine::Vector2;
using Kiv::GuideHighlightMask;

// A mask over the whole 1280 x 720 canvas, centred pivot, with an orthographic interface camera
// that maps canvas units one to one.
struct MaskScene {
    // The camera is created but not yet given to the mask, so a test can look at the state before
    // Attach. An orthographic size is half the visible height: 360 gives 720 units, centred on
    // (640, 360).
    explicit MaskScene(kivtest::UiScenario& ui) : ui(ui) {
        auto* rect = ui.Rect("mask", {1280, 720});
        mask = ui.Add<GuideHighlightMask>(rect);
        auto* cameraObject = engine::SceneObject::Create("uiCamera");
        cameraObject->transform().SetPosition({640, 360, -10});
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(360);
        ui.Step();
    }
    // A target's place can only be worked out with both of these set; until then the hole keeps
    // its earlier size.
    void Attach() {
        mask->uiCamera = engine::Ref<engine::Camera>(camera);
        mask->mainCV = engine::Ref<engine::Canvas>(ui.canvas);
    }
    // Steps a frame first, so that changes made since the last one are in the mesh that is
    // returned.
    const engine::Mesh& Mesh() {
        ui.Step();
        return mask->canvasRenderer()->GetMesh();
    }
    kivtest::UiScenario& ui;
    GuideHighlightMask* mask = nullptr;
    engine::Camera* camera = nullptr;
};

TEST(GuideHighlightMask, ANewMaskShowsAHundredUnitHoleAndTheSpriteMapsAcrossIt) {
    kivtest::UiScenario ui;
    MaskScene s(ui);
    engine::Ref<engine::Texture2D> texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(64, 64));
    s.mask->sprite = engine::AssetStore::Add(engine::Sprite::Create("dark", texture, {0, 0, 64, 64}));
    // sprite is a plain field, so the mesh is asked to rebuild explicitly after it is set.
    s.mask->RefreshMesh();
    const engine::Mesh& m = s.Mesh();
    ASSERT_EQ(m.vertexCount(), 12);
    // 24 indices are 8 triangles, which surround the hole and leave it empty.
    EXPECT_EQ(m.triangles.size(), 24u);
    // Each uv is the vertex's place in the whole mask: x = -50 gives (-50 + 640) / 1280 = 590 /
    // 1280, and y = -50 gives (-50 + 360) / 720 = 310 / 720. The sprite therefore stretches over
    // the full mask and is not repeated for each piece.
    const struct {
        int vertex;
        Vector2 position, uv;
    } expected[] = {{0, {-640, -360}, {0, 0}},          {6, {640, 360}, {1, 1}},
                    {10, {-50, -50}, {590.0f / 1280, 310.0f / 720}}, {9, {50, 50}, {690.0f / 1280, 1 - 310.0f / 720}},
                    {2, {-50, 360}, {590.0f / 1280, 1}}, {4, {50, -360}, {690.0f / 1280, 0}}};
    for (const auto& e : expected) {
        SCOPED_TRACE("vertex " + std::to_string(e.vertex));
        EXPECT_NEAR(m.vertices[e.vertex].x, e.position.x, 1e-3);
        EXPECT_NEAR(m.vertices[e.vertex].y, e.position.y, 1e-3);
        EXPECT_NEAR(m.uv0[e.vertex].x, e.uv.x, 1e-4);
        EXPECT_NEAR(m.uv0[e.vertex].y, e.uv.y, 1e-4);
    }
    EXPECT_EQ(s.mask->mainTexture(), texture.Get());
    s.mask->sprite = nullptr;
    EXPECT_EQ(s.mask->mainTexture(), engine::Graphic::whiteTexture());
}

TEST(GuideHighlightMask, TargetsSizeTheHoleAndNoTargetClosesIt) {
    kivtest::UiScenario ui;
    MaskScene s(ui);
    auto* target = ui.Image("target", {200, 80}, {100, 50});
    // Before the camera and canvas are set the hole waits; it follows in the first frame both are.
    s.mask->SetArrow(target, {0, 0}, {20, 20}, nullptr);
    ui.Step(2);
    // Still the size of a new mask, although two frames have passed since SetArrow.
    EXPECT_EQ(s.mask->size, Vector2(100, 100));
    s.Attach();
    ui.Step();
    EXPECT_NEAR(s.mask->center.x, 100, 1e-3);
    EXPECT_NEAR(s.mask->center.y, 50, 1e-3);
    // The target's size plus the size offset: 200 + 20 by 80 + 20.
    EXPECT_EQ(s.mask->size, Vector2(220, 100));
    EXPECT_EQ(s.Mesh().vertexCount(), 12);

    // No hole at all: the size offset that removes it; at the canvas centre the mesh is one quad.
    auto* middle = ui.Image("middle", {200, 80});
    s.mask->SetArrow(middle, {0, 0}, {-9999, -9999}, nullptr);
    // 200 - 9999 would be negative, so the size stops at zero. No frame runs in between: with
    // camera and canvas set, SetArrow takes effect at once.
    EXPECT_EQ(s.mask->size, Vector2(0, 0));
    EXPECT_EQ(s.Mesh().vertexCount(), 4);
}

// A mask without a target: SetArrow(nil) closes the hole.
TEST(GuideHighlightMask, SetArrowWithoutATargetClosesTheHole) {
    kivtest::UiScenario other;
    MaskScene t(other);
    t.Attach();
    t.mask->SetArrow(nullptr, {0, 0}, {0, 0}, nullptr);
    EXPECT_EQ(t.mask->size, Vector2(0, 0));
    EXPECT_EQ(t.Mesh().vertexCount(), 4);
    // Two triangles, the plain quad that covers the whole mask.
    EXPECT_EQ(t.Mesh().triangles.size(), 6u);
}

TEST(GuideHighlightMask, AWorldTargetWithoutATaggedCameraSitsAtTheCentreAndAMissingUiCameraIsLogged) {
    kivtest::UiScenario ui;
    kivtest::LogCapture log;
    MaskScene s(ui);
    s.Attach();
    auto* world = engine::SceneObject::Create("chest");
    s.mask->SetArrow(&world->transform(), {5, 5}, {0, 0}, nullptr);
    EXPECT_EQ(s.mask->GetScreenPosition(), Vector2(0, 0)) << "no object tagged MainCamera";
    // A world object has no rectangle to measure, so with a zero offset the hole is 100 units each
    // way.
    EXPECT_EQ(s.mask->size, Vector2(100, 100));
    auto* tagged = engine::SceneObject::Create("main");
    tagged->SetTag("MainCamera");
    EXPECT_EQ(s.mask->GetScreenPosition(), Vector2(0, 0));
    // The count covers everything since the capture began. Exactly one means that the earlier
    // lookup, with nothing tagged MainCamera, returned zero without logging.
    EXPECT_EQ(log.Count(engine::LogType::Error, "Can Not Find Camera"), 1) << "tagged, but without a camera";
    s.mask->uiCamera = nullptr;
    s.mask->SetArrow(ui.Image("ui", {10, 10}), {0, 0}, {0, 0}, nullptr);
    ui.Step();
    EXPECT_EQ(s.mask->GetScreenPosition(), Vector2(0, 0));
    // A lower bound, because the stepped frame can log the missing camera as well as the direct
    // call.
    EXPECT_GE(log.Count(engine::LogType::Error, "Can Not Find Camera"), 2);
}

}  // namespace
