/*
 * Checks that a slider and a scroll view follow each other, and that a lock component reports
 * scrolling past a limit and holds the items in place when the content grows. Each test builds a
 * VerticalView, adds the component under test to the view's object and then moves the content by
 * hand. Changes made to the view are read back after ui.Step, while setting the slider, BeforeLock
 * and LockPosition are checked with no step in between.
 */
#include "ui/lists/ScrollSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "support/UiScenario.h"

using engine::Vector2;

namespace {

// A vertical scroll view of 300 x 200 over a content of `height`, pivot at its top-left corner.
struct VerticalView {
    // With the anchors and pivot at the top left, anchoredPosition().y is 0 at the top and grows
    // to height - 200 at the bottom. Inertia is off so that the content stays where a test puts
    // it.
    VerticalView(kivtest::UiScenario& ui, float height) {
        view = ui.Rect("View", {300, 200});
        scroll = ui.Add<engine::ScrollRect>(view);
        scroll->SetHorizontal(false);
        scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
        scroll->SetInertia(false);
        content = ui.Rect("Content", {300, height}, {}, view);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
    }
    engine::RectTransform* view = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
};

// The link sits on the view's object and gets its slider before the first step, so the value a
// caller reads has already been through one update.
engine::Slider* SliderOn(kivtest::UiScenario& ui, VerticalView& v) {
    auto* slider = ui.Add<engine::Slider>(ui.Rect("Bar", {20, 200}, {200, 0}));
    auto* link = v.view->sceneObject().AddComponent<ScrollSlider>();
    link->slider = engine::Ref<engine::Slider>(slider);
    ui.Step();
    return slider;
}

}  // namespace

TEST(ScrollSlider, FollowsTheViewBothWaysAndShowsOneWhileTheContentFits) {
    kivtest::UiScenario ui;
    VerticalView fits(ui, 150);
    engine::Slider* full = SliderOn(ui, fits);
    EXPECT_FLOAT_EQ(full->value(), 1);
    // Moving content that fits must not disturb the bar, which stays at 1.
    fits.content->SetAnchoredPosition({0, 30});
    ui.Step();
    EXPECT_FLOAT_EQ(full->value(), 1);

    VerticalView tall(ui, 1000);
    engine::Slider* bar = SliderOn(ui, tall);
    EXPECT_FLOAT_EQ(bar->value(), 1);  // at the top
    tall.scroll->SetVerticalNormalizedPosition(0.25f);
    ui.Step();
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    // No step follows: the slider moves the view inside SetValue. The range is 1000 - 200 = 800,
    // so value 0 puts the content at y = 800.
    bar->SetValue(0);
    EXPECT_FLOAT_EQ(tall.scroll->verticalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(tall.content->anchoredPosition().y, 800);
}

TEST(ScrollRectLock, ReportsPassingTheThresholdOnceEachWay) {
    kivtest::UiScenario ui;
    VerticalView v(ui, 1000);
    auto* lock = v.view->sceneObject().AddComponent<Framework::ScrollRectLock>();
    std::vector<bool> calls;
    lock->lockAction = [&](bool locked) { calls.push_back(locked); };
    ui.Step();
    EXPECT_TRUE(calls.empty());  // watching is off by default
    lock->lockForever = false;
    lock->lockThreshold = 100;
    // Six positions give two calls: the way down passes 100 and reports true, going on to 300 adds
    // nothing, and the way back reports false.
    for (float y : {50.0f, 100.0f, 101.0f, 300.0f, 100.0f, 0.0f}) {
        v.content->SetAnchoredPosition({0, y});
        ui.Step();
    }
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(lock->AutoLock());
    v.content->SetAnchoredPosition({0, 200});
    ui.Step();
    EXPECT_TRUE(lock->AutoLock());
    // The move to 200 made the third call; the reset clears the lock without reporting.
    lock->ResetHasLock();
    EXPECT_FALSE(lock->AutoLock());
    EXPECT_EQ(calls.size(), 3u);
}

TEST(ScrollRectLock, LockPositionKeepsTheItemsInViewWhenContentGrowsAtTheTop) {
    kivtest::UiScenario ui;
    VerticalView v(ui, 1000);
    auto* lock = v.view->sceneObject().AddComponent<Framework::ScrollRectLock>();
    ui.Step();
    auto* item = ui.Rect("Item", {300, 50}, {}, v.content);
    item->SetLocalPosition({150, -500, 0});
    v.content->SetAnchoredPosition({0, 400});
    // The sum is the item's height relative to the view's top: 400 - 500 = -100. After 300 px are
    // added above, the content has to stand at 700 to keep it, as 700 - 800 = -100.
    const float before = v.content->anchoredPosition().y + item->localPosition().y;
    lock->BeforeLock();
    v.content->SetSizeDelta({300, 1300});
    item->SetLocalPosition({150, -800, 0});
    EXPECT_TRUE(lock->LockPosition());
    EXPECT_NEAR(v.content->anchoredPosition().y + item->localPosition().y, before, 0.05f);

    // Content exactly as tall as the view: the top, never a position that is not a number.
    VerticalView small(ui, 200);
    auto* fits = small.view->sceneObject().AddComponent<Framework::ScrollRectLock>();
    ui.Step();
    // The scrollable range is 0 here, so a position worked out as a share of it would be 0 / 0.
    fits->BeforeLock();
    EXPECT_TRUE(fits->LockPosition());
    EXPECT_FALSE(std::isnan(small.content->anchoredPosition().y));
    EXPECT_FLOAT_EQ(small.content->anchoredPosition().y, 0);
}
