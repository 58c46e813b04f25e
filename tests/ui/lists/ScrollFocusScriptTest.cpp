// A script turns a list into a selector wheel and follows its select reports through focus moves,
// drags and the component's destruction.
#include <gtest/gtest.h>

#include "ListScriptSetup.h"
#include "engine/EngineTestSupport.h"
#include "startup/GameDevice.h"
#include "support/UiScriptScenario.h"

namespace {

// Twenty cells of 100 in a view of 300 with 100 of spacing at both ends: the docked cell is centred.
const char* const kWheelSetup = R"LUA(
reports = {}
function taken() local s = table.concat(reports, ",") reports = {} return s end
list, scroll = makeList()
list.sceneObject:GetComponent("Engine.RectTransform").sizeDelta = Vector2.New(300, 100)
list.enableSeparateFrameUpdate = false
list:Init(Framework.ScrollDir.Horizontal, 100, 100, 0, 0, function() end, nil, nil, nil, Framework.SortType.None, 100, 100)
list.TotalCellNum = 20
focus = ScrollFocus.Get(list.sceneObject)
Step(2)  -- set up in the first frame; the transition it adds starts in the next
)LUA";

}  // namespace

// With 100 of spacing before the first cell, scrolling by 100 times k puts cell k at 100 to 200 in
// the view of 300, its centre at 150. Moving from 0 to 3 therefore passes 1 and 2, and each is
// reported.
TEST(ScrollFocusScript, SelectReportsDragsAndTheUnbindLine) {
    kivtest::UiScriptScenario ui;
    kivtest::LogCapture log;
    ASSERT_EQ(ui.Run(kivtest::lists::kListSetup), "");
    // Needs the shared chunk first, since it calls makeList. Its names are globals, so the later
    // chunks can still reach `focus` and `list`; a local such as `owner` ends with its chunk.
    ASSERT_EQ(ui.Run(kWheelSetup), "");
    // Run returns the error text, empty on success, so a failed expect shows its message here.
    // Drags are called on the list, which passes them on to the focus component.
    EXPECT_EQ(ui.Run(R"LUA(
local owner = {}
focus:SetSelectCallback(function(t, index) expect(t == owner, "table first") reports[#reports + 1] = index end, owner)
expect(focus.currentIndex == 0 and focus:IsSelected(0) and not focus:IsSelected(1), "starts at 0: " .. focus.currentIndex)
focus:Select(3)
Step(60)
expect(taken() == "1,2,3" and focus.currentIndex == 3, "each change on the way")
focus:Select(3)
Step(60)
expect(taken() == "3", "the current index reports once, at the end")

-- A drag that begins before the pending focus has run cancels it; every drag end reports.
local e = Engine.EventSystems.PointerEventData.New(Engine.EventSystems.EventSystem.current)
focus:Select(7)
list:OnBeginDrag(e)
expect(focus.isDragging, "dragging")
Step(30)
list:OnEndDrag(e)
expect(taken() == "3" and focus.currentIndex == 3 and not focus.isDragging, "cancelled, then reported")

-- Without a table: (index, component).
focus:SetSelectCallback(function(index, f) expect(f == focus, "component second") reports[#reports + 1] = "i" .. index end, nil)
list:OnEndDrag(e)
expect(taken() == "i3", "without a table")
expect(focus.onePageNum == 3 and focus.cellSize == 100, "page " .. focus.onePageNum)
)LUA"),
              "");
    // The flag is static and outlives this test, so it is raised for the destruction alone and
    // lowered straight after.
    Framework::GameDevice::isRunning = true;
    // The select callback is still set at this point. DestroyImmediate does its work within the
    // call, so the log can be read without stepping a frame.
    EXPECT_EQ(ui.Run("Engine.Object.DestroyImmediate(focus)"), "");
    Framework::GameDevice::isRunning = false;
    // The line names the callback field and the object's path in the scene, and must appear
    // exactly once.
    EXPECT_EQ(log.Count(engine::LogType::Error, "ScrollFocus.onSelectFunc    Canvas/List    Need lua Exec Unbind"), 1);
}
