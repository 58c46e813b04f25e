#include "ui/lists/ScrollRectTransition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../support/UiScenario.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ScrollRectLoop.h"

using engine::Vector2;
using Framework::ScrollDir;
using Framework::ScrollRectLoop;
using Framework::ScrollRectTransition;

namespace {

// A list of `count` one-per-line cells of 100 in a 100 x 100 view (horizontal) or 100 x 100
// (vertical), so the content is `count` views long, with a transition on it.
struct PagedList {
    PagedList(kivtest::UiScenario& ui, ScrollDir dir, int count) {
        view = ui.Rect("List", {100, 100});
        scroll = ui.Add<engine::ScrollRect>(view);
        scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
        scroll->SetInertia(false);
        content = ui.Rect("Content", {100, 100}, {}, view);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        loop = ScrollRectLoop::Get(&view->sceneObject());
        EXPECT_TRUE(loop->InitFix(dir, {100, 100}, {0, 0}, 1, [](engine::Transform*, int, int) {}));
        loop->SetTotalCellNum(count);
        transition = view->sceneObject().AddComponent<ScrollRectTransition>();
        transition->dockAction = [this](int d) { docks.push_back(d); };
        ui.Step();
    }
    float Pos() const {
        return loop->Direction() == ScrollDir::Horizontal ? scroll->horizontalNormalizedPosition()
                                                          : scroll->verticalNormalizedPosition();
    }
    engine::RectTransform* view = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    ScrollRectLoop* loop = nullptr;
    ScrollRectTransition* transition = nullptr;
    std::vector<int> docks;
};

}  // namespace

TEST(ScrollRectTransition, SetPageWithoutTransition) {
    kivtest::UiScenario ui;
    PagedList h(ui, ScrollDir::Horizontal, 3);
    for (auto [page, pos] : {std::pair{2, 0.5f}, {3, 1.0f}, {1, 0.0f}}) {
        h.transition->SetPage(page, false);
        EXPECT_FLOAT_EQ(h.Pos(), pos) << page;
    }
    PagedList v(ui, ScrollDir::Vertical, 3);
    ASSERT_EQ(v.loop->TotalPage(), 3);
    v.transition->SetPage(3, false);
    EXPECT_FLOAT_EQ(v.Pos(), 0);
    v.transition->SetPage(1, false);
    EXPECT_FLOAT_EQ(v.Pos(), 1);
    // Content that fits: ignored.
    PagedList one(ui, ScrollDir::Horizontal, 1);
    one.transition->SetPage(2, false);
    EXPECT_FLOAT_EQ(one.transition->TargetNormalizedPos(), -1);
}

TEST(ScrollRectTransition, GlidesToTheTargetAndFiresTheFocusActionOnce) {
    kivtest::UiScenario ui;
    PagedList h(ui, ScrollDir::Horizontal, 5);
    int fired = 0;
    h.transition->FocusCell(2, true, [&] { ++fired; });
    EXPECT_FLOAT_EQ(h.transition->TargetNormalizedPos(), 0.5f);
    // Asking again for the position already moved to: the action runs at once.
    int again = 0;
    h.transition->FocusCell(2, true, [&] { ++again; });
    EXPECT_EQ(again, 1);
    ui.Step(60);
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(h.Pos(), 0.5f);
    EXPECT_FLOAT_EQ(h.transition->TargetNormalizedPos(), -1);
    EXPECT_TRUE(h.loop->IsVisual(2));
    // The tracker saw each index it passed between updates, each once.
    ASSERT_FALSE(h.docks.empty());
    EXPECT_EQ(h.docks.front(), 0);
    EXPECT_EQ(h.docks.back(), 2);
    for (std::size_t i = 1; i < h.docks.size(); ++i) EXPECT_NE(h.docks[i], h.docks[i - 1]);

    // Without transition: at once, and the action never runs.
    h.transition->FocusCell(4, false, [&] { ++fired; });
    EXPECT_FLOAT_EQ(h.Pos(), 1);
    ui.Step(10);
    EXPECT_EQ(fired, 1);
    h.transition->FocusCellInCenter(0, false);
    EXPECT_FLOAT_EQ(h.Pos(), 0);
}

TEST(ScrollRectTransition, DragEndDocksForwardOrSnapsBack) {
    struct Case {
        float from, to;
        float target;
    };
    // Content 5 views wide: range 400, a dock step of 0.25. A third of the dock distance moves
    // on; a quarter snaps back; an end exactly at 0 or 1 does not dock.
    const Case cases[] = {
        {0.25f, 0.25f + 1.0f / 15, 0.5f},
        {0.25f, 0.25f + 1.0f / 20, 0.25f},
        {0.5f, 0.5f - 1.0f / 15, 0.25f},
        {0.25f, 0.0f, -1},
        {0.75f, 1.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        kivtest::UiScenario ui;
        PagedList h(ui, ScrollDir::Horizontal, 5);
        h.transition->SetIsMoveDock(true);
        engine::PointerEventData e;
        h.scroll->SetHorizontalNormalizedPosition(c.from);
        h.transition->OnBeginDrag(e);
        h.scroll->SetHorizontalNormalizedPosition(c.to);
        h.transition->OnEndDrag(e);
        EXPECT_NEAR(h.transition->TargetNormalizedPos(), c.target, 1e-5);
    }
}

TEST(ScrollRectTransition, NoScrollableLengthNeverDocks) {
    kivtest::UiScenario ui;
    PagedList h(ui, ScrollDir::Vertical, 1);
    EXPECT_EQ(h.transition->CurrDockIndex(), 0);
    EXPECT_FLOAT_EQ(h.transition->CalculateTargetNormalizedPos(0.5f, 1), -1);
    h.transition->SetDockDistance(-5);
    EXPECT_FLOAT_EQ(h.transition->CalculateTargetNormalizedPos(0.5f, 1), -1);
    h.transition->FocusCell(3, false);
    EXPECT_FALSE(std::isnan(h.Pos()));
}
