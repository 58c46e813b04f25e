// Polygon hit areas, invisible blockers and tiled raw images, through the engine's raycasting
// and layout.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/PolygonCollider2D.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Selectable.h"
#include "support/UiScenario.h"
#include "ui/widgets/HitShapes.h"

namespace {

using Framework::ImagePolygon;
using engine::Vector2;

// Checks which points on screen each hit shape claims, and when a raw image tiles its texture. The
// first test calls the static geometry helpers directly with no scene. The other two build a
// UiScenario, step it so layout and raycasting run, and then read the effects back from recorded
// pointer calls, a vertex count, a UV rectangle and the engine's log.
TEST(HitShapes, TheCrossingTestIsHalfOpenInY) {
    const std::vector<Vector2> triangle{{-50, -50}, {50, -50}, {0, 50}};
    const std::vector<Vector2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const std::vector<Vector2>& shape;
        Vector2 p;
        bool in;
    };
    // The square pins the edge rule: y = 0 counts as inside and y = 10 as outside, so shapes
    // stacked edge to edge never both claim the shared line. For the triangle, the right side at y
    // = 40 has come in to x = 50 - 0.9 * 50 = 5, which leaves (40, 40) well outside.
    for (const Case& c : std::vector<Case>{{triangle, {0, 0}, true},
                                           {triangle, {40, 40}, false},
                                           {square, {5, 0}, true},
                                           {square, {5, 10}, false},
                                           {square, {5, 5}, true},
                                           {square, {11, 5}, false}}) {
        EXPECT_EQ(ImagePolygon::ContainsPoint(c.shape, c.p), c.in) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(TiledImage::Get2Flag(128));
    // Zero needs its own check because the usual n & (n - 1) bit test would accept it as a power
    // of two.
    EXPECT_FALSE(TiledImage::Get2Flag(100));
    EXPECT_FALSE(TiledImage::Get2Flag(0));
}

TEST(HitShapes, PolygonImagesAndBlockersDecideWhatThePointerHits) {
    kivtest::UiScenario ui;
    engine::RectTransform* back = ui.Image("Back", {300, 300});
    ui.Add<engine::Button>(back);
    ui.Probe(back);

    // A triangle over the button: inside it the polygon takes the pointer, outside it the
    // button behind gets it.
    engine::RectTransform* shape = ui.Rect("Shape", {200, 200});
    // At a height of 40 this triangle only spans x from -5 to 5, so a tap 40 right and 40 up of
    // its centre misses it while still landing in the 200 x 200 rectangle. A plain rectangle test
    // would take both taps.
    shape->sceneObject().AddComponent<engine::PolygonCollider2D>()->SetPoints({{-50, -50}, {50, -50}, {0, 50}});
    auto* polygon = ImagePolygon::Get(&shape->sceneObject());
    ui.Probe(shape);
    ui.Step();
    EXPECT_TRUE(polygon->IsRaycastLocationValid({640, 360}, nullptr));
    EXPECT_FALSE(polygon->IsRaycastLocationValid({680, 400}, nullptr));
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    ui.Tap({680, 400});
    ui.StepUntilIdle();
    // The counts cover both taps, so one click each also proves that no tap reached the shape and
    // the button together.
    EXPECT_EQ(std::count(ui.calls().begin(), ui.calls().end(), "click:Shape"), 1);
    EXPECT_EQ(std::count(ui.calls().begin(), ui.calls().end(), "click:Back"), 1);

    // An invisible blocker on top takes every pointer in its rectangle and draws nothing.
    engine::RectTransform* blocker = ui.Rect("Blocker", {400, 400});
    auto* empty = ui.Add<EmptyRaycast>(blocker);
    ui.Probe(blocker);
    // Without this the click Back received above would still be in the list and the zero expected
    // below could not hold.
    ui.ClearCalls();
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    ui.Tap({680, 400});
    ui.StepUntilIdle();
    EXPECT_EQ(std::count(ui.calls().begin(), ui.calls().end(), "click:Blocker"), 2);
    EXPECT_EQ(std::count(ui.calls().begin(), ui.calls().end(), "click:Back"), 0);
    EXPECT_EQ(empty->canvasRenderer()->vertexCount(), 0);
}

TEST(HitShapes, ATiledImageRepeatsOnlyASquarePowerOfTwoRepeatingTexture) {
    kivtest::UiScenario ui;
    engine::Debug::SetConsoleEnabled(false);
    int errors = 0;
    std::string last;
    // The handler captures errors and last by reference, so it has to be removed before they go
    // out of scope. The loop uses only EXPECT checks, which let a failing case carry on to the
    // removal at the end.
    const auto handler = engine::Application::AddLogHandler([&](const std::string& m, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Error && m.find("TiledImage texture no match: ") != std::string::npos) ++errors, last = m;
    });
    struct Case {
        int w, h;
        engine::TextureWrapMode mode;
        bool tiles;
    };
    // Each failing row breaks one condition alone: not square, not a power of two, not repeating.
    for (const Case& c : std::vector<Case>{{128, 128, engine::TextureWrapMode::Repeat, true},
                                           {128, 64, engine::TextureWrapMode::Repeat, false},
                                           {100, 100, engine::TextureWrapMode::Repeat, false},
                                           {128, 128, engine::TextureWrapMode::Clamp, false}}) {
        SCOPED_TRACE(c.w);
        auto texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(c.w, c.h));
        // The size in the name lets the check on the logged message tell which texture was
        // refused.
        texture->SetName("tile" + std::to_string(c.w) + "x" + std::to_string(c.h));
        texture->SetWrapMode(c.mode);
        engine::RectTransform* rt = ui.Rect("Tiles", {10, 10});
        auto* tiled = ui.Add<TiledImage>(rt);
        tiled->SetTexture(texture.Get());
        // Taken after SetTexture, so only errors raised by the resize and the following frame
        // count for this case.
        const int before = errors;
        rt->SetSizeDelta({300, 200});
        ui.Step();
        const engine::Rect uv = tiled->uvRect();
        if (c.tiles) {
            // One repeat covers 128 units: 300 / 128 = 2.34375 across and 200 / 128 = 1.5625 down.
            EXPECT_FLOAT_EQ(uv.width, 2.34375f);
            EXPECT_FLOAT_EQ(uv.height, 1.5625f);
            EXPECT_EQ(errors, before);
        } else {
            EXPECT_FLOAT_EQ(uv.width, 1);
            EXPECT_GT(errors, before);
            EXPECT_NE(last.find(texture->GetName()), std::string::npos) << last;
        }
    }
    engine::Application::RemoveLogHandler(handler);
}

}  // namespace
