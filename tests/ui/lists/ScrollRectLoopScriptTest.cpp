// A script opens a long list on a scroll view, drags it with test input over stepped frames and
// checks that the pool stays the same size while the bound indices follow the scroll position.
#include <gtest/gtest.h>

#include "support/UiScriptScenario.h"
#include "ListScriptSetup.h"

namespace {

using kivtest::lists::kListSetup;

// The pitch is 90 + 10 = 100, so the view of 400 shows four rows of three, 12 cells, out of 3334
// rows (10000 / 3 rounded up). Halfway through a pitch a fifth row shows, so 15 live cells are
// also accepted after the drag.
TEST(ScrollRectLoopScript, ALongListScrollsOnAFixedPoolOfCells) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kListSetup), "");
    // Pixel 100000 is row 1000, so the first index is 3000; it is also 250 views of 400 down,
    // which makes it page 251. The finish handler runs when the queue of first bindings empties.
    // Reused cells are bound without queueing, so the far jump must leave its count unchanged.
    // Passing `owner` after the callback puts it in front as `self`; without it the callback
    // starts with the cell.
    ASSERT_EQ(ui.Run(R"LUA(
local bound = {}
local owner = {binds = 0}
local finished = 0
local list = makeList()
expect(list:InitFix(Framework.ScrollDir.Vertical, 90, 90, 10, 10, 3,
    function(self, cell, index, prev)
        self.binds = self.binds + 1
        bound[index] = cell
    end, owner), "first initialisation")
list:SetCellsUpdateFinishHandler(function() finished = finished + 1 end, nil)
list.TotalCellNum = 10000
expect(list.RankCellNum.y == 3334, "rows: " .. list.RankCellNum.y)
Step(30)
expect(owner.binds == 12 and finished == 1, "first binds: " .. owner.binds .. " finish " .. finished)
expect(list:IsVisual(11) and not list:IsVisual(12), "the top four rows show")

-- Drag the content up by 250 px (2.5 pitches) over ten frames.
Engine.TestInput.Drag(Vector2.New(640, 300), Vector2.New(640, 550), 10)
StepUntilIdle()
local first = list.FirstVisualCellIndex
expect(first > 0, "scrolled: " .. first)
expect(list:IsVisual(first) and list:IsVisual(first + 11), "cells follow the scroll position")
expect(not list:IsVisual(0), "the first row left")
local live = 0
for i = 0, 40 do if list:IsVisual(i) then live = live + 1 end end
expect(live == 12 or live == 15, "live cells: " .. live)
expect(bound[first].sceneObject.name == "cell" .. first, "the cell is named after its index")

local finishedAfterDrag = finished
list.VerticalScrollPixel = 100 * 1000
Step()
expect(list:IsVisual(3000) and list.FirstVisualCellIndex == 3000, "far down: " .. list.FirstVisualCellIndex)
expect(finished == finishedAfterDrag, "reused cells do not queue")
expect(list.CurrPage == 251, "page " .. list.CurrPage)

-- Pages and focus through the transition on the same object.
local transition = list.sceneObject:AddComponent("Framework.ScrollRectTransition")
local docks = {}
transition.dockAction = function(d) docks[#docks + 1] = d end
Step()
-- Vertical pages count up from the bottom end: the last page is normalised 0.
transition:SetPage(list.TotalPage, false)
Step()
expect(list.NormalizedScrollPos.y == 0 and list:IsVisual(9999), "last page")
local focused = 0
transition:FocusCell(300, true, function() focused = focused + 1 end)
Step(60)
expect(focused == 1 and list.FirstVisualCellIndex == 300, "focused: " .. list.FirstVisualCellIndex)
expect(docks[#docks] == transition.CurrDockIndex, "the tracker reports the dock index")
)LUA"),
              "");
}

// Covers both argument forms of Init, the refusal of a second one, the previous index handed to
// callbacks, and selection. A new cell reports -1 as its previous index, while a rebind in place
// reports its own, hence "1/1".
TEST(ScrollRectLoopScript, OverloadsAndErrors) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kListSetup), "");
    // Spreading over frames is switched off on the first list so that one step binds all three
    // cells. The grid keeps it on: its first SelectCell comes while cell 0 still waits for its
    // binding and reports nothing, and the same call reports after ten steps. The view of 400
    // holds rows 0 to 3, so index 7 has no live cell and its callback gets nil.
    EXPECT_EQ(ui.Run(R"LUA(
local list = makeList()
expect(Framework.ScrollDir.IntToEnum(0) == Framework.ScrollDir.Horizontal, "IntToEnum")
expect(Framework.ScrollRotateDir.CCW ~= nil, "rotate dir")
local got = {}
expect(list:Init(Framework.ScrollDir.Vertical, Vector2.New(300, 100), Vector2.zero,
    Framework.CellUpdateDelegate(function(cell, index, prev) got[#got + 1] = index .. "/" .. prev end)),
    "typed form")
expect(not list:Init(Framework.ScrollDir.Vertical, 300, 100, 0, 0, function() end), "second init refused")
list.enableSeparateFrameUpdate = false
list.TotalCellNum = 3
Step()
expect(table.concat(got, ",") == "0/-1,1/-1,2/-1", table.concat(got, ","))
list:UpdateCell(1)
Step()
expect(got[4] == "1/1", "rebind hands the index twice")

-- Selection: nothing while a cell's first binding waits; then the cell's rectangle, or nil for an
-- index without a live cell; the target comes first when there is one.
local picks = {}
local owner = {}
local grid = makeList()
grid:InitFix(Framework.ScrollDir.Vertical, 300, 100, 0, 0, 1, function() end, nil,
    function(self, rect, on)
        expect(self == owner, "target first")
        picks[#picks + 1] = (rect and rect.sceneObject.name or "none") .. ":" .. tostring(on)
    end, owner)
grid.TotalCellNum = 10
grid:SelectCell(0, true)
Step(10)
grid:SelectCell(0, true)
grid:SelectCell(7, false)
expect(table.concat(picks, ",") == "cell0:true,none:false", table.concat(picks, ","))
)LUA"),
              "");
    // A bad argument list comes back as error text from Run and does not throw into the test. The
    // list is made anew because the earlier ones were locals of their chunk.
    const std::string err = ui.Run("local list = makeList() list:Init('x')");
    // Matches only the part that names the class and method, so other text around it does not
    // matter.
    EXPECT_NE(err.find("invalid arguments to method: Framework.ScrollRectLoop.Init"), std::string::npos) << err;
}

// The live map as scripts read it, the drag callbacks a real drag runs, and a docking drag end.
TEST(ScrollRectLoopScript, LiveCellsDragCallbacksAndDocking) {
    kivtest::UiScriptScenario ui;
    // The chunks below use expect and makeList, which exist only once this one has run.
    ASSERT_EQ(ui.Run(kListSetup), "");
    // One hundred items in three columns make 34 rows: 34 * 100 less the last gap of 10 is 3390,
    // and less the view of 400 leaves the 2990 that can be scrolled. Docks lie 400 apart from the
    // bottom, so the top sits at 2990 / 400 = 7.475, between docks. The drag of 250 passes the
    // threshold of 0.3 * 400 = 120, and the view must come to rest on a whole number below 7.475.
    // Cells bound again on the way carry the index they showed before.
    EXPECT_EQ(ui.Run(R"LUA(
local list = makeList()
expect(list:InitFix(Framework.ScrollDir.Vertical, 90, 90, 10, 10, 3, function(cell, index, prev) end), "init")
list.TotalCellNum = 100
Step(5)
local live = 0
for index, cell in pairs(list.RenderCells) do
    live = live + 1
    expect(cell.cellIndex == index and cell.prevIndex == -1 and cell.IsFirstUpdate and cell.updateCount == 1,
        "new cell " .. index)
    expect(cell.rectTransform.sceneObject.name == "cell" .. index, "named after its index")
end
expect(live == 12, "live cells: " .. live)

local begins, ends = {}, {}
list.BeginDragCallback = function(e) begins[#begins + 1] = e end
list.EndDragCallback = function(e) ends[#ends + 1] = e.position end
local transition = list.sceneObject:AddComponent("Framework.ScrollRectTransition")
transition.IsMoveDock = true
Step()
-- 250 px up: more than 0.3 of the 400 px dock distance, so the end glides on to a dock position.
Engine.TestInput.Drag(Vector2.New(640, 300), Vector2.New(640, 550), 10)
StepUntilIdle()
expect(#begins == 1 and #ends == 1, "drag callbacks: " .. #begins .. " " .. #ends)
expect(begins[1].dragging ~= nil and ends[1].y == 550, "event data: " .. tostring(ends[1]))
Step(60)
-- Dock positions are whole dock distances from the bottom end: range 2990 px, 400 px apart.
local docks = list.NormalizedScrollPos.y * 2990 / 400
expect(math.abs(docks - math.floor(docks + 0.5)) < 1e-3 and docks < 7.475, "docked at " .. docks)
local reused = 0
for index, cell in pairs(list.RenderCells) do
    if not cell.IsFirstUpdate then
        reused = reused + 1
        expect(cell.prevIndex >= 0 and cell.cellIndex == index, "reused " .. cell.prevIndex .. " -> " .. index)
    end
end
expect(reused > 0, "cells were reused")

-- Called directly: a begin-drag stops a glide under way, and the list forwards it too.
local e = Engine.EventSystems.PointerEventData.New(Engine.EventSystems.EventSystem.current)
local before = list.NormalizedScrollPos.y
transition:SetPage(1)
transition:OnBeginDrag(e)
Step(30)
expect(list.NormalizedScrollPos.y == before, "the glide stopped")
list:OnBeginDrag(e)
list:OnEndDrag(e)
expect(#begins == 2 and begins[2] == e and #ends == 2, "forwarded")
list.BeginDragCallback = nil
list:OnBeginDrag(e)
expect(#begins == 2, "cleared")
)LUA"),
              "");
    // A nil event must come back as a script error that names the method.
    const std::string err = ui.Run("local list = makeList() list:OnEndDrag(nil)");
    EXPECT_NE(err.find("OnEndDrag"), std::string::npos) << err;
}

}  // namespace
