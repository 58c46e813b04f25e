#include "ui/lists/CircleLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/ui/ScrollRect.h"
#include "support/UiScenario.h"
#include "ui/lists/CircleLoopTransition.h"

using engine::Vector2;
using Framework::CircleLoop;
using Framework::CircleLoopTransition;
using Framework::ScrollDir;
using Framework::ScrollRotateDir;

namespace {

std::string Name(engine::Transform* t) { return t != nullptr ? t->sceneObject().GetName() : "-"; }

// An 8-cell ring of radius 100 (cell radius 10) on a horizontal scroll view that moves freely. The
// show area is `viewSize` at `viewPos`; the default holds the whole ring. Updates log as
// "u<cell>:<item>", selections as "s<real> <cur> <curCell> <curItem> <pre> <preCell> <preItem>".
struct Wheel {
    explicit Wheel(kivtest::UiScenario& ui, Vector2 viewSize = {1000, 1000}, Vector2 viewPos = {},
                   bool withTransition = false, ScrollRotateDir rotate = ScrollRotateDir::CW) {
        root = ui.Rect("Wheel", {400, 400});
        scroll = ui.Add<engine::ScrollRect>(root);
        scroll->SetMovementType(engine::ScrollRect::MovementType::Unrestricted);
        scroll->SetInertia(false);
        scroll->SetVertical(false);
        content = ui.Rect("Content", {400, 400}, {}, root);
        scroll->SetContent(content);
        auto* circle = ui.Rect("Circle", {400, 400}, {}, root);
        ui.Rect("ViewPort", viewSize, viewPos, circle);
        if (withTransition) transition = root->sceneObject().AddComponent<CircleLoopTransition>();
        loop = root->sceneObject().AddComponent<CircleLoop>();
        EXPECT_TRUE(loop->Init(
            ScrollDir::Horizontal, rotate, 8, 100, 10,
            [this](engine::Transform* cell, int item, int cellIndex) {
                EXPECT_EQ(Name(cell), "cell_" + std::to_string(cellIndex));
                log.push_back("u" + std::to_string(cellIndex) + ":" + std::to_string(item));
            },
            [this](bool real, engine::Transform* cur, int curCell, int curItem, engine::Transform* pre, int preCell,
                   int preItem) {
                log.push_back("s" + std::to_string(real) + " " + Name(cur) + " " + std::to_string(curCell) + " " +
                              std::to_string(curItem) + " " + Name(pre) + " " + std::to_string(preCell) + " " +
                              std::to_string(preItem));
            },
            [this](engine::Transform* cell) { log.push_back("r" + Name(cell)); }));
        ui.Step();  // the scroll view's first frame: later moves report as changes
    }
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (const auto& c : loop->Cells()) out.push_back(c->listIndex);
        return out;
    }
    float Angle(int cell) const {
        const Vector2 p = loop->Cells()[static_cast<std::size_t>(cell)]->rect()->anchoredPosition();
        return std::atan2(p.y, p.x) * CircleLoop::kRadToDeg;
    }
    // Turns the ring by moving the content; the pass runs with the next frame's value change.
    void Turn(kivtest::UiScenario& ui, float degrees) {
        content->SetAnchoredPosition({content->anchoredPosition().x + degrees / loop->sensitivity, 0});
        ui.Step();
    }
    engine::RectTransform* root = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    CircleLoop* loop = nullptr;
    CircleLoopTransition* transition = nullptr;
    std::vector<std::string> log;
};

// A show area around 0 degrees that holds the cells at -45, 0 and 45 only.
constexpr Vector2 kNarrowSize{60, 200};
constexpr Vector2 kNarrowPos{100, 0};

}  // namespace

TEST(CircleLoop, RefreshBindsOutwardsFromCellZero) {
    struct Case {
        int total;
        std::vector<int> shown;
        std::vector<std::string> updates;
    };
    const Case cases[] = {
        {20, {0, 1, 2, 3, 4, 17, 18, 19}, {"u0:0", "u1:1", "u7:19", "u2:2", "u6:18", "u3:3", "u5:17", "u4:4"}},
        {3, {0, 1, -1, -1, -1, -1, -1, 2}, {"u0:0", "u1:1", "u7:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        kivtest::UiScenario ui;
        Wheel w(ui);
        w.loop->Refresh(c.total, 0, 0);
        EXPECT_EQ(w.Shown(), c.shown);
        EXPECT_EQ(w.log, c.updates);
        for (const auto& cell : w.loop->Cells()) {
            EXPECT_TRUE(cell->isShowing);
            EXPECT_EQ(cell->rect()->sceneObject().activeSelf(), cell->listIndex >= 0) << cell->cellIndex;
        }
    }
}

TEST(CircleLoop, RotationFollowsTheContentAndTheFirstDegree) {
    kivtest::UiScenario ui;
    kivtest::LogCapture logs;
    Wheel w(ui);
    w.loop->Refresh(0, 0, 0);  // no items: nothing happens
    EXPECT_EQ(w.loop->TotalNum(), 0);
    EXPECT_TRUE(w.log.empty());

    w.loop->Refresh(20, 90, 0);
    EXPECT_NEAR(w.Angle(0), 90, 1e-3);
    EXPECT_NEAR(w.Angle(1), 135, 1e-3);
    EXPECT_NEAR(w.Angle(7), 45, 1e-3);
    EXPECT_NEAR(w.loop->Offset(*w.loop->Cells()[0]), 0, 1e-3);

    // The sense: moving the content to larger positions raises a clockwise ring's rotation.
    w.content->SetAnchoredPosition({100, 0});
    EXPECT_FLOAT_EQ(w.loop->Rotation(), 10);
    Wheel ccw(ui, {1000, 1000}, {}, false, ScrollRotateDir::CCW);
    ccw.content->SetAnchoredPosition({100, 0});
    EXPECT_FLOAT_EQ(ccw.loop->Rotation(), -10);

    // A second ring is refused and the first stays.
    EXPECT_FALSE(w.loop->Init(ScrollDir::Horizontal, ScrollRotateDir::CW, 4, 50, 0));
    EXPECT_EQ(logs.Count(engine::LogType::Error, "CircleLoop can only Initialize once!"), 1);
    EXPECT_EQ(w.loop->TotalCells(), 8);
    EXPECT_EQ(w.root->sceneObject().transform().Find("Circle")->childCount(), 9);  // the view and 8 cells
}

TEST(CircleLoop, TurningBindsTheNeighboursNextIndexAndReportsTheSelectionLeavingAndComingBack) {
    kivtest::UiScenario ui;
    Wheel w(ui, kNarrowSize, kNarrowPos);
    w.loop->Refresh(20, 0, 0);
    EXPECT_EQ(w.Shown(), (std::vector<int>{0, 1, -1, -1, -1, -1, -1, 19}));
    EXPECT_FLOAT_EQ(w.loop->SelectCellByListIndex(1), 45);
    w.log.clear();

    w.Turn(ui, 45);  // cell 1 leaves at 90 degrees, cell 6 comes in at -45
    EXPECT_EQ(w.Shown(), (std::vector<int>{0, -1, -1, -1, -1, -1, 18, 19}));
    EXPECT_EQ(w.log, (std::vector<std::string>{"s0 - -1 1 cell_1 1 -1", "u6:18"}));
    EXPECT_EQ(w.loop->CurSelectListIndex(), 1);
    EXPECT_FALSE(w.loop->Cells()[1]->rect()->sceneObject().activeSelf());
    w.log.clear();

    w.Turn(ui, -45);
    EXPECT_EQ(w.Shown(), (std::vector<int>{0, 1, -1, -1, -1, -1, -1, 19}));
    EXPECT_EQ(w.log, (std::vector<std::string>{"u1:1", "s0 cell_1 1 1 - -1 -1"}));
}

TEST(CircleLoop, SelectionRules) {
    kivtest::UiScenario ui;
    Wheel w(ui);
    w.loop->Refresh(20, 0, 0);
    w.log.clear();
    EXPECT_EQ(w.loop->SelectCellByListIndex(-1), 0);  // nothing selected: nothing to clear
    EXPECT_EQ(w.loop->SelectCellByListIndex(20), 0);  // past the end
    EXPECT_TRUE(w.log.empty());
    EXPECT_FLOAT_EQ(w.loop->SelectCellByListIndex(2), 90);
    EXPECT_EQ(w.loop->SelectCellByListIndex(2), 0);  // already current
    EXPECT_EQ(w.loop->SelectCellByListIndex(-1), 0);
    // Item 17 sits at -135 degrees, seven items away: the long way round.
    EXPECT_FLOAT_EQ(w.loop->SelectCellByListIndex(17), 225);
    EXPECT_EQ(w.log, (std::vector<std::string>{"s1 cell_2 2 2 - -1 -1", "s1 - -1 -1 cell_2 2 2",
                                               "s1 cell_5 5 17 - -1 -1"}));
    w.log.clear();
    w.loop->UpdateCell(17);
    w.loop->UpdateCell(-1);
    w.loop->ResetAllSelectCell();
    EXPECT_EQ(w.log, (std::vector<std::string>{"u5:17", "rcell_0", "rcell_1", "rcell_2", "rcell_3", "rcell_4",
                                               "rcell_5", "rcell_6", "rcell_7"}));
}

// An item no cell shows: the offset turns the ring the short way, the bindings follow the turn, and
// the selection is reported when a cell takes the item.
TEST(CircleLoop, SelectingAnUnshownItemReportsWhenTheDockBringsItIn) {
    kivtest::UiScenario ui;
    Wheel w(ui, kNarrowSize, kNarrowPos, true);
    w.loop->Refresh(20, 0, 0, true);
    w.log.clear();
    const float offset = w.loop->SelectCellByListIndex(3);
    EXPECT_FLOAT_EQ(offset, 135);
    EXPECT_TRUE(w.log.empty());
    w.loop->DockOffsetDegreeToFirstDegree(offset);
    EXPECT_TRUE(w.transition->IsRunning());
    ui.Step(60);
    EXPECT_FALSE(w.transition->IsRunning());
    EXPECT_NEAR(w.Angle(3), 0, 1e-3);
    EXPECT_EQ(w.loop->Cells()[3]->listIndex, 3);
    EXPECT_EQ(w.log, (std::vector<std::string>{"u2:2", "u3:3", "s0 cell_3 3 3 - -1 -1", "u4:4"}));
}

TEST(CircleLoop, AReleaseDocksBelowTheMinimumSpeedAndCoastsAboveIt) {
    kivtest::UiScenario ui;
    engine::PointerEventData e;
    Wheel slow(ui);
    slow.loop->Refresh(20, 0, 0, true);
    slow.Turn(ui, 10);
    slow.loop->OnBeginDrag(e);
    slow.scroll->SetVelocity({40, 0});
    slow.loop->OnEndDrag(e);
    EXPECT_NEAR(slow.loop->Rotation(), 0, 1e-4);  // cell 0 back on the first degree, at once
    EXPECT_EQ(slow.scroll->velocity().x, 0);

    Wheel fast(ui);
    fast.scroll->SetInertia(true);
    fast.loop->Refresh(20, 0, 0, true);
    fast.loop->OnBeginDrag(e);
    fast.scroll->SetVelocity({200, 0});
    fast.loop->OnEndDrag(e);
    ui.Step(10);
    EXPECT_GT(fast.scroll->velocity().x, 50);  // still coasting
    EXPECT_GT(fast.loop->Rotation(), 1);
    ui.Step(60);
    // About 7.5 degrees on when slow enough: cell 0 is still the nearest.
    EXPECT_EQ(fast.scroll->velocity().x, 0);
    EXPECT_NEAR(fast.loop->Rotation(), 0, 1e-4);

    // Without docking a release never docks, and a dock by offset jumps past the transition.
    Wheel free(ui, {1000, 1000}, {}, true);
    free.loop->Refresh(20, 0, 0, false);
    free.Turn(ui, 10);
    free.loop->OnEndDrag(e);
    EXPECT_FLOAT_EQ(free.loop->Rotation(), 10);
    free.loop->DockOffsetDegreeToFirstDegree(10);
    EXPECT_FALSE(free.transition->IsRunning());
    EXPECT_NEAR(free.loop->Rotation(), 0, 1e-4);
}

TEST(CircleLoop, ADragDuringTheDockStopsIt) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        kivtest::UiScenario ui;
        Wheel w(ui, {1000, 1000}, {}, true);
        w.loop->Refresh(20, 0, 0, true, complete);
        w.loop->DockOffsetDegreeToFirstDegree(-90);
        ui.Step(5);
        const float between = w.loop->Rotation();
        EXPECT_GT(between, 0);
        EXPECT_LT(between, 90);
        engine::PointerEventData e;
        w.loop->OnBeginDrag(e);
        EXPECT_FALSE(w.transition->IsRunning());
        EXPECT_FLOAT_EQ(w.loop->Rotation(), complete ? 90 : between);
        ui.Step(5);
        EXPECT_FLOAT_EQ(w.loop->Rotation(), complete ? 90 : between);
    }
}
