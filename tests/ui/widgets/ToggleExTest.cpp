// The checkmark's child graphics of a ToggleEx following its state, and no longer after the
// adapter took the toggle's run-time listeners away, until the toggle is next enabled.
#include <gtest/gtest.h>

#include "engine/ui/CanvasRenderer.h"
#include "support/UiScenario.h"
#include "ui/widgets/ToggleAdapterEx.h"
#include "ui/widgets/ToggleEx.h"

namespace {

struct CheckmarkFixture {
    kivtest::UiScenario ui;
    engine::RectTransform* rect = ui.Image("Music", {200, 100});
    ToggleEx* toggle = ui.Add<ToggleEx>(rect);
    engine::RectTransform* check = ui.Image("Check", {20, 20}, {}, rect);
    engine::Image* icon = ui.Image("Icon", {10, 10}, {}, check)->sceneObject().GetComponent<engine::Image>();
    engine::RectTransform* spacer = ui.Rect("Spacer", {10, 10}, {}, check);
    engine::Image* deep = ui.Image("Deep", {5, 5}, {}, spacer)->sceneObject().GetComponent<engine::Image>();

    CheckmarkFixture() {
        toggle->SetGraphic(check->sceneObject().GetComponent<engine::Image>());
        ui.Step();  // starts the toggle
    }
    float alpha(engine::Image* g) { return g->canvasRenderer()->GetAlpha(); }
};

TEST(ToggleEx, CheckmarkChildrenFollowTheStateUntilTheAdapterRemovesItsListenersThenCatchUpOnEnable) {
    CheckmarkFixture f;
    EXPECT_EQ(f.alpha(f.icon), 0.0f);  // off at start
    f.toggle->SetIsOn(true);
    EXPECT_EQ(f.alpha(f.icon), 1.0f);
    EXPECT_EQ(f.alpha(f.deep), 1.0f);  // only direct children follow; it was never faded
    f.toggle->SetIsOn(false);
    EXPECT_EQ(f.alpha(f.icon), 0.0f);

    ToggleAdapterEx* adapter = ToggleAdapterEx::Get(&f.rect->sceneObject());
    ASSERT_NE(adapter, nullptr);
    adapter->RemoveOnValueChanged();
    f.toggle->SetIsOn(true);
    EXPECT_EQ(f.alpha(f.icon), 0.0f);  // no longer following
    f.toggle->SetEnabled(false);
    f.toggle->SetEnabled(true);
    EXPECT_EQ(f.alpha(f.icon), 1.0f);  // brought up to date on enable
    f.toggle->SetIsOn(false);
    EXPECT_EQ(f.alpha(f.icon), 1.0f);  // but the listener stays gone
}

TEST(ToggleEx, DestroyingTheAdapterAlsoDetachesTheChildListener) {
    CheckmarkFixture f;
    engine::Object::DestroyImmediate(ToggleAdapterEx::Get(&f.rect->sceneObject()));
    f.toggle->SetIsOn(true);
    EXPECT_EQ(f.alpha(f.icon), 0.0f);
    EXPECT_EQ(f.toggle->onValueChanged().GetRuntimeListenerCount(), 0);
}

TEST(ToggleEx, APlainToggleHasNoAdapter) {
    kivtest::UiScenario ui;
    auto* plain = ui.Add<engine::Toggle>(ui.Image("Plain", {10, 10}));
    EXPECT_EQ(ToggleAdapterEx::Get(&plain->sceneObject()), nullptr);
    EXPECT_EQ(plain->sceneObject().GetComponent<ToggleAdapterEx>(), nullptr);
}

}  // namespace
