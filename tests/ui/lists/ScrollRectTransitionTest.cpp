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

// A list of `count` cells of 100 x 100, `perLine` to a line, in a view of `viewSize` (by default
// one cell, so the content is `count` views long), with a transition on it.
struct PagedList {
    PagedList(kivtest::UiScenario& ui, ScrollDir dir, int count, Vector2 viewSize = {100, 100}, int perLine = 1) {
        view = ui.Rect("List", viewSize);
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
        EXPECT_TRUE(loop->InitFix(dir, {100, 100}, {0, 0}, perLine, [](engine::Transform*, int, int) {}));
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

// Grids page by whole screens of lines: a page set here reads back as the same CurrPage, its first
// visible index is the first item of that screen, and focusing goes by the line of the cell.
TEST(ScrollRectTransition, GridPagesReadBackAsTheyWereSet) {
    struct Case {
        ScrollDir dir;
        int page;
        int currPage;
        int first;
    };
    // Vertical: 3 columns, 4 rows a screen, 50 items (17 rows, range 1300 px). Horizontal: 2 rows,
    // 3 columns a screen, 20 items (10 columns, range 700 px). The last page is partly filled, so
    // the end of the content shows the last screen's lines from where the range stops.
    const Case cases[] = {
        {ScrollDir::Vertical, 1, 1, 0},    {ScrollDir::Vertical, 2, 2, 12},  {ScrollDir::Vertical, 4, 4, 36},
        {ScrollDir::Vertical, 5, 4, 39},   {ScrollDir::Horizontal, 1, 1, 0}, {ScrollDir::Horizontal, 2, 2, 6},
        {ScrollDir::Horizontal, 3, 3, 12}, {ScrollDir::Horizontal, 4, 3, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.dir) << " page " << c.page);
        kivtest::UiScenario ui;
        const bool vertical = c.dir == ScrollDir::Vertical;
        PagedList g(ui, c.dir, vertical ? 50 : 20, vertical ? Vector2{300, 400} : Vector2{300, 200}, vertical ? 3 : 2);
        EXPECT_EQ(g.loop->TotalPage(), vertical ? 5 : 4);
        g.transition->SetPage(c.page, false);
        ui.Step();
        EXPECT_EQ(g.loop->CurrPage(), c.currPage);
        EXPECT_EQ(g.loop->FirstVisualCellIndex(), c.first);
        EXPECT_TRUE(g.loop->IsVisual(c.first));
    }
}

TEST(ScrollRectTransition, GridPositionViewsRoundHalvesToEvenAndFocusByLine) {
    kivtest::UiScenario ui;
    PagedList g(ui, ScrollDir::Vertical, 60, {300, 400}, 3);  // 20 rows: range 1600 px
    ScrollRectLoop* loop = g.loop;
    struct Case {
        float pixel;
        int page;
        int first;
    };
    // 200 px is half a page (to page 1), 600 px one and a half (to page 3); 250 px is two and a
    // half lines (to line 2).
    for (const Case& c : {Case{200, 1, 6}, Case{250, 2, 6}, Case{600, 3, 18}, Case{1600, 5, 48}}) {
        SCOPED_TRACE(c.pixel);
        loop->SetVerticalScrollPixel(c.pixel);
        EXPECT_EQ(loop->CurrPage(), c.page);
        EXPECT_EQ(loop->FirstVisualCellIndex(), c.first);
    }
    ScrollRectTransition* transition = g.transition;
    transition->FocusCell(25, false);  // line 8
    EXPECT_FLOAT_EQ(loop->VerticalScrollPixel(), 800);
    EXPECT_EQ(loop->FirstVisualCellIndex(), 24);
    transition->FocusCellInCenter(25, false);  // line 8 (800..900) in the middle of 400 px
    EXPECT_FLOAT_EQ(loop->VerticalScrollPixel(), 650);
    transition->FocusCell(59, false);  // beyond the range: the end
    EXPECT_FLOAT_EQ(loop->NormalizedScrollPos().y, 0);
}
