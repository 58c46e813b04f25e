// Screens as scripts build them: a birthday picker of three wheels turned by dragged test input and
// read once docked, and a foldable menu unfolded and selected by taps; the UI dump shows both.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiDump.h"
#include "lunex/Lua.h"
#include "support/UiScriptScenario.h"

namespace {

// Run first as a chunk of its own; its functions are globals, so the test's next chunk can call
// them. `label` looks for an existing Text before adding one, since a wheel binds the same cell
// again as it turns. Each bind also overwrites `items` under the cell's name, so `docked` gives
// the item a cell holds now, not its first one. `docked` may return item 0, which counts as true
// in Lua; only nil means that no cell rests within 0.05 degrees. `picked` changes only on a real
// selection with a current cell, and holds the shown number, `first + curItem`.
const char* const kScreen = R"LUA(
function expect(cond, what) if not cond then error(what, 2) end end
function place(name, parent, size, pos)
    local go = Engine.SceneObject.New(name)
    go.transform:SetParent(parent.transform, false)
    local r = go:AddComponent("Engine.RectTransform")
    r.sizeDelta = size
    r.anchoredPosition = pos or Vector2.zero
    return go, r
end
function label(rect, s)
    local t = rect.sceneObject:GetComponent("Engine.UI.Text") or rect.sceneObject:AddComponent("Engine.UI.Text")
    t.text = s
end
function tap(rect) Engine.TestInput.Tap(Vector2.New(rect.position.x, rect.position.y)) StepUntilIdle() end

-- A wheel of 8 cells on a radius of 120 whose show area holds the cells near 0 degrees.
Wheel = {}
function Wheel.new(name, x, first, count, start)
    local self = setmetatable({items = {}, picked = nil, first = first}, {__index = Wheel})
    local go = place(name, canvas, Vector2.New(200, 300), Vector2.New(x, 150))
    go:AddComponent("Engine.UI.Image")
    local scroll = go:AddComponent("Engine.UI.ScrollRect")
    scroll.horizontal = false
    scroll.movementType = Engine.UI.ScrollRect.MovementType.Unrestricted
    local _, content = place("Content", go, Vector2.New(200, 300))
    scroll.content = content
    local circle = place("Circle", go, Vector2.New(200, 300))
    place("ViewPort", circle, Vector2.New(60, 200), Vector2.New(120, 0))
    go:AddComponent("Framework.CircleLoopTransition")
    self.go = go
    self.wheel = go:AddComponent("Framework.CircleLoop")
    self.wheel:Init(Framework.ScrollDir.Vertical, Framework.ScrollRotateDir.CW, 8, 120, 20,
        function(cell, item, cellIndex)
            self.items[cell.sceneObject.name] = item
            label(cell, tostring(first + item))
        end,
        Framework.CircleCellSelect(function(real, cur, curCell, curItem)
            if real and cur ~= nil then self.picked = first + curItem end
        end))
    self.wheel:Refresh(count, 0, start, true)
    return self
end
-- The item of the cell resting on the first degree, or nil while none does.
function Wheel:docked()
    for i = 0, 7 do
        local cell = self.go.transform:Find("Circle/cell_" .. i)
        local p = cell.anchoredPosition
        if cell.sceneObject.activeSelf and math.abs(math.deg(math.atan2(p.y, p.x))) < 0.05 then
            return self.items["cell_" .. i]
        end
    end
end
)LUA";

}  // namespace

// Picker and menu share one canvas and one Lua state. The script checks behaviour as it goes and
// raises an error on the first mismatch, while the C++ part afterwards looks at what the screen
// shows once the script has ended.
TEST(WheelAndMenuScreenScript, ABirthdayPickerAndAMenuDrivenByTestInput) {
    kivtest::UiScriptScenario ui;
    // An empty string means the chunk ran without an error. The check is fatal because the next
    // chunk can do nothing without these globals.
    ASSERT_EQ(ui.Run(kScreen), "");
    // The drags start at x 240 and 490, 250 apart like the wheels at -400 and -150, so each turns
    // its own wheel; the day wheel is left alone and must still read 0. The 600-frame cap turns a
    // wheel that never docks into a failure instead of an endless loop. Menu callbacks count from
    // 1 but menu methods and object names from 0, hence each `p - 1` and `i - 1`: tapping
    // `Parent1` reports group 2, and `child1` in it item 2.2. `birthday` and `pickedYear` are
    // globals, and the C++ code below reads the latter.
    EXPECT_EQ(ui.Run(R"LUA(
local year = Wheel.new("Year", -400, 1950, 100, 40)
local month = Wheel.new("Month", -150, 1, 12, 0)
local day = Wheel.new("Day", 100, 1, 31, 0)
Step()
expect(year:docked() == 40 and month:docked() == 0 and day:docked() == 0, "each starts at its default")

-- Year up by 300 px, month down by 200: each turns, coasts, slows and docks.
Engine.TestInput.Drag(Vector2.New(240, 420), Vector2.New(240, 720 - 2), 10)
StepUntilIdle()
Engine.TestInput.Drag(Vector2.New(490, 620), Vector2.New(490, 420), 10)
StepUntilIdle()
local frames = 0
repeat Step() frames = frames + 1 until (year:docked() and month:docked() and day:docked()) or frames > 600
expect(frames <= 600, "docked")
Step(40)
local y, m, d = year:docked(), month:docked(), day:docked()
expect(y ~= 40 and m ~= 0 and d == 0, "the dragged wheels turned: " .. y .. " " .. m .. " " .. d)
for _, pair in ipairs({{year, y}, {month, m}, {day, d}}) do
    pair[1].wheel:SelectCellByListIndex(pair[2])
    expect(pair[1].wheel.CurSelectListIndex == pair[2], "selected")
end
birthday = year.picked .. "-" .. month.picked .. "-" .. day.picked
expect(birthday == (1950 + y) .. "-" .. (1 + m) .. "-1", birthday)
pickedYear = tostring(year.picked)

-- The turn on its own, driven by script handlers.
local spin = Engine.SceneObject.New("Spin"):AddComponent("Framework.CircleLoopTransition")
local values, finished = {}, 0
spin.OnTransition = Framework.CircleLoopTransition.OnTransitionHandler(function(v) values[#values + 1] = v end)
spin.OnFinish = Framework.CircleLoopTransition.OnFinishHandler(function() finished = finished + 1 end)
spin:Transition(0, 10, 0.1)
Step(20)
expect(values[#values] == 10 and values[1] > 0 and finished == 1, "stepped to the end: " .. #values)
spin:Kill(true)
expect(finished == 1, "killing a finished turn reports nothing")

-- A menu under the picker: a tap on a row unfolds it and selects it, a tap on a child selects it.
local menuGo = place("Menu", canvas, Vector2.New(400, 300), Vector2.New(0, -200))
local scroll = menuGo:AddComponent("Engine.UI.ScrollRect")
scroll.horizontal = false
scroll.movementType = Engine.UI.ScrollRect.MovementType.Clamped
scroll.inertia = false
local view, viewRect = place("Viewport", menuGo, Vector2.New(400, 300))
local _, content = place("Content", view, Vector2.zero)
content.anchorMin = Vector2.New(0, 1)
content.anchorMax = Vector2.New(1, 1)
content.pivot = Vector2.New(0, 1)
content.sizeDelta = Vector2.zero
content.anchoredPosition = Vector2.zero
scroll.viewport = viewRect
scroll.content = content
local menu = Kiv.FoldableMenu.Get(menuGo)
local picks = {}
local screen = {unfolded = {}}
local function clickable(rect, fn)
    rect.sceneObject:AddComponent("Engine.UI.Image")
    Framework.UIClickTrigger.Get(rect.sceneObject):AddClickListener(fn)
end
menu:BuildMenu(80, 10, 60, 4,
    function(s, rect, p)
        label(rect, "Group " .. p)
        clickable(rect, function()
            menu:UnfoldMenu(p - 1, s.unfolded[p] == true)
            menu:SelectParent({p - 1})
        end)
    end, screen,
    function(s, rect, i, p)
        label(rect, "Item " .. p .. "." .. i)
        clickable(rect, function() menu:SelectChild(p - 1, {i - 1}) end)
    end, screen,
    function(s, rect, p, on) picks[#picks + 1] = "group" .. p .. ":" .. tostring(on) end, screen,
    function(s, rect, i, p, on) picks[#picks + 1] = "item" .. p .. "." .. i .. ":" .. tostring(on) end, screen,
    function(s, p, on) s.unfolded[p] = on end, screen,
    {2, 3, 1}, 0.2)
Step()
local row1 = menu.transform:Find("Viewport/Content/Parent1")
tap(row1)
Step(30)
expect(screen.unfolded[2] and not menu.animating, "group 2 unfolded")
tap(row1:Find("childMenu/child1"))
expect(table.concat(picks, ",") == "group2:true,item2.2:true", table.concat(picks, ","))
expect(menu:GetSelectedChildIndexes(1)[0] == 1, "child selected")
)LUA"),
              "");
    // Written while `ui` is still in scope, so the objects built by the script exist and have
    // their final texts.
    const std::string dump = engine::UiDump::Write(engine::UiDump::Format::Text);
    lua_State* L = ui.state().L();
    lua_getglobal(L, "pickedYear");
    // The text is copied into a std::string before the pop, because Lua may free its own string
    // once it is off the stack. A missing global gives a null pointer, which becomes "?".
    const std::string year = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    // The year is looked up as text because the wheel writes `first + item` on its cells: item 43
    // would show as 1993. "Group 2" and "Item 2.2" are the labels of the two tapped rows, numbered
    // from 1, while the object name `Parent1` counts from 0.
    for (const std::string& part : {std::string("Year"), std::string("cell_0"), year, std::string("Parent1"),
                                    std::string("Group 2"), std::string("Item 2.2")}) {
        // A plain substring search: it proves that the text occurs somewhere in the dump, not on
        // which object. The check is not fatal, so each absent part is reported.
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
    }
}
