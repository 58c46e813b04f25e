// Scripts using the switch and the tab row: a tap on the switch's handle flips it and reports
// once, re-adding keeps it once, destruction reports the handle's click listener; tabs in an
// exclusive group and without one, selections from scripts, the listener forms.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTestSupport.h"
#include "startup/GameDevice.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"

namespace {

// makeSwitch(): a slider "Switch" at the screen's centre with its handle at
// "Handle Slide Area/Handle" (a 40 x 40 image at (640, 360)); the UISwitch added last.
// makeTabs(n, on, grouped): a row "Tabs" at y = 200 of n 100 x 40 toggles "Tab0".."Tab<n-1>" at
// x = 640 - 200 + 120 * i, tab `on` on, in one exclusive group when `grouped`.
const char* kWidgets = R"LUA(
function makeSwitch()
    local o = ui("Switch", Vector2.New(200, 40))
    local slider = o:AddComponent("Engine.UI.Slider")
    local area = Engine.SceneObject.New("Handle Slide Area")
    area.transform:SetParent(o.transform, false)
    area:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(200, 40)
    local h = ui("Handle", Vector2.New(40, 40))
    h.transform:SetParent(area.transform, false)
    return Framework.UISwitch.Get(o), slider, o
end
function tabX(i) return 640 - 200 + 120 * i end
function makeTabs(n, on, grouped)
    local row = ui("Tabs", Vector2.New(600, 40), Vector2.New(0, -160))
    local group = grouped and row:AddComponent("Engine.UI.ToggleGroup") or nil
    local tabs = {}
    for i = 0, n - 1 do
        local o = ui("Tab" .. i, Vector2.New(100, 40), Vector2.New(tabX(i) - 640, 0))
        o.transform:SetParent(row.transform, false)
        local t = o:AddComponent("Engine.UI.Toggle")
        t.isOn = i == on
        if group then t.group = group end
        tabs[i] = t
    end
    return Framework.UITabGroup.Get(row), tabs, row
end
)LUA";

TEST(SwitchAndTabsScript, AHandleTapFlipsTheSwitchAndEachChangeIsReportedOnce) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    ASSERT_EQ(ui.Run(kWidgets), "");
    ASSERT_EQ(ui.Run(R"LUA(
local sw, slider = makeSwitch()
local me = {}
sw:AddOnValueChanged(function(s, v) note(tostring(s == me) .. ":" .. v) end, me)
Step(2)
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "true:1" and sw:GetValue() == 1, "on")
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "true:1,true:0" and sw:GetValue() == 0, "off")

calls = {}
sw:RemoveOnValueChanged()
slider.value = 0.5
sw:AddOnValueChanged(function(v) note(v) end)
sw:AddOnValueChanged(function(v) note(v) end)
slider.value = 1
expect(table.concat(calls, ",") == "1", "once after re-adding")
expect(Framework.UISwitch.GetFrom(canvas, "Switch") == sw, "found by path")
)LUA"),
              "");

    kivtest::LogCapture log;
    Framework::GameDevice::isRunning = true;
    ASSERT_EQ(ui.Run("Engine.Object.Destroy(Engine.SceneObject.Find('Switch')) Step()"), "");
    Framework::GameDevice::isRunning = false;
    EXPECT_EQ(log.Count(engine::LogType::Error, "UIClickTrigger.click    Canvas/Switch/Handle Slide Area/Handle    Need lua Exec Unbind"), 1);
}

TEST(SwitchAndTabsScript, TabsInAnExclusiveGroupReportATapOnce) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    ASSERT_EQ(ui.Run(kWidgets), "");
    ASSERT_EQ(ui.Run(R"LUA(
local group, tabs = makeTabs(3, 2, true)
expect(group.CurSelectIndex == 2, "the tab on at wake")
group:AddOnSelectIndex(function(i) note(i) end)
Step(2)
TestInput.Tap(Vector2.New(tabX(0), 200))
StepUntilIdle()
expect(table.concat(calls, ",") == "0" and tabs[0].isOn and not tabs[2].isOn, "tap")

for _, ignored in ipairs({0, -1, 3}) do group.CurSelectIndex = ignored end
expect(table.concat(calls, ",") == "0" and group.CurSelectIndex == 0, "nothing for the current index or outside")

local me = {}
group:AddOnSelectIndex(function(s, i) note(tostring(s == me) .. i) end, me)
group.CurSelectIndex = 1
expect(table.concat(calls, ",") == "0,true1" and tabs[1].isOn and not tabs[0].isOn, "with the table")
group:RemoveOnSelect()
group.CurSelectIndex = 2
expect(#calls == 2 and group.CurSelectIndex == 2, "removed")
)LUA"),
              "");
}

TEST(SwitchAndTabsScript, WithoutAGroupTheLastTabOnWinsTheReentry) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    ASSERT_EQ(ui.Run(kWidgets), "");
    ASSERT_EQ(ui.Run(R"LUA(
local group, tabs = makeTabs(4, 3, false)
expect(group.CurSelectIndex == 3, "selected at wake")
group:AddOnSelectIndex(function(i) note(i) end)
group.CurSelectIndex = 0
expect(table.concat(calls, ",") == "3,3" and tabs[0].isOn and tabs[3].isOn and group.CurSelectIndex == 3, "twice with 3")

-- No tab on: nothing changes; tabs added after waking are not tabs.
calls = {}
tabs[0].isOn = false
tabs[3].isOn = false
expect(#calls == 0 and group.CurSelectIndex == 3, "none on")
)LUA"),
              "");
    kivtest::LogCapture log;  // the switch on the canvas complains about its missing parts
    ExpectErrors(ui, {
        {"Framework.UISwitch.Get(canvas):AddOnValueChanged(1)", "invalid arguments to method: Framework.UISwitch.AddOnValueChanged"},
        {"Framework.UITabGroup.GetFrom(canvas, 'Tabs'):AddOnSelectIndex('x')",
         "invalid arguments to method: Framework.UITabGroup.AddOnSelectIndex"},
        {"Framework.UITabGroup.GetFrom(canvas, 'Tabs'):AddOnSelectIndex(function() end, 1)",
         "invalid arguments to method: Framework.UITabGroup.AddOnSelectIndex"},
    });
}

}  // namespace
