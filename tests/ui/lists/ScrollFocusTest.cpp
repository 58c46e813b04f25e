/*
 * Builds a horizontal list by hand, adds the focus component and checks how cell scale falls with
 * distance from the stay position. The first frame sets the component up; after that, a rescale is
 * either requested and run by later frames or forced by a direct call.
 */
#include "ui/lists/ScrollFocus.h"

#include <gtest/gtest.h>

#include "engine/ui/ScrollRect.h"
#include "support/UiScenario.h"
#include "ui/lists/ScrollRectLoop.h"
#include "ui/lists/ScrollRectTransition.h"

using Framework::ScrollDir;
using Framework::ScrollRectLoop;

namespace {

// Reads x alone and dereferences the rectangle unchecked, so the index must belong to a live cell;
// 0 to 3 are all inside the view of 500.
float ScaleOf(const ScrollRectLoop& loop, int index) {
    return loop.GetRenderCellRect(index)->localScale().x;
}

}  // namespace

// Ten cells of 100 in a view of 500: cell centres at 50, 150, ... from the content's start.
TEST(ScrollFocus, CellsShrinkByPitchFromTheFocusAndRescaleTwoFramesAfterAsked) {
    kivtest::UiScenario ui;
    auto* view = ui.Rect("Wheel", {500, 100});
    auto* scroll = ui.Add<engine::ScrollRect>(view);
    scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
    scroll->SetInertia(false);
    auto* content = ui.Rect("Content", {100, 100}, {}, view);
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 1});
    content->SetAnchoredPosition({0, 0});
    scroll->SetContent(content);
    auto* loop = ScrollRectLoop::Get(&view->sceneObject());
    loop->enableSeparateFrameUpdate = false;
    ASSERT_TRUE(loop->Init(ScrollDir::Horizontal, {100, 100}, {0, 0}, [](engine::Transform*, int, int) {}));
    loop->SetTotalCellNum(10);
    auto* focus = ScrollFocus::Get(&view->sceneObject());
    ui.Step();
    EXPECT_EQ(focus->cellSize(), 100);
    EXPECT_EQ(focus->onePageNum(), 5);
    EXPECT_NE(view->sceneObject().GetComponent<Framework::ScrollRectTransition>(), nullptr);
    EXPECT_FLOAT_EQ(focus->SelectStayPosition(), 250);

    // Moves the focus point from the view's middle, 250, to the centre of cell 0.
    focus->SetSelectStayPosition(50);
    focus->SetDirty();
    EXPECT_TRUE(focus->isScaleDirty());
    ui.Step();
    EXPECT_FLOAT_EQ(ScaleOf(*loop, 0), 1);  // not yet: frame N + 1
    ui.Step();
    EXPECT_FALSE(focus->isScaleDirty());
    // Scale drops by 0.2 for each pitch of 100: distances 0, 100 and 200 give 1, 0.8 and 0.6. At
    // 300 it would be 0.4, but the minimum holds it at 0.6.
    const float want[] = {1, 0.8f, 0.6f, 0.6f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ScaleOf(*loop, i), want[i]) << i;

    // A cancelled request never rescales.
    focus->SetMinScale(0.1f);
    focus->SetIsScaleDirty(true);
    focus->SetIsScaleDirty(false);
    ui.Step(3);
    EXPECT_FLOAT_EQ(ScaleOf(*loop, 3), 0.6f);
    // Rescales at once without a frame. With the minimum now 0.1, cell 3 gets its unheld value, 1
    // - 3 * 0.2 = 0.4.
    focus->UpdateAllScale();
    EXPECT_FLOAT_EQ(ScaleOf(*loop, 3), 0.4f);
}
