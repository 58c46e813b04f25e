// A script steers by the virtual joystick: it reads GetVector every frame while a drag goes on,
// and hears the press and the release in both listener forms.
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "startup/GameDevice.h"
#include "support/UiScriptScenario.h"

namespace {

// Plays a whole joystick session from a script: a pad and knob are built, a drag runs while the
// script polls GetVector each step, and press and release reach the listeners. The later steps
// depend on what the script leaves behind: the joystick is a global so that further Run calls can
// reach it, its up listener is removed and its down listener is still bound. The final destroy
// relies on that difference.
TEST(VirtualJoystickScript, ADragSteersAValueTheScriptReadsEachFrame) {
    kivtest::UiScriptScenario ui;
    kivtest::LogCapture log;
    // Run returns the script's error text, so an empty string means every expect passed. The drag
    // goes from the pad's centre to 100 units right, the pad's half width, and the up listener
    // gets that end point.
    ASSERT_EQ(ui.Run(R"LUA(
local function expect(cond, what) if not cond then error(what, 2) end end
local function ui(name, size, parent)
    local o = Engine.SceneObject.New(name)
    o.transform:SetParent((parent or canvas).transform, false)
    o:AddComponent("Engine.RectTransform").sizeDelta = size
    o:AddComponent("Engine.UI.Image")
    return o
end
local pad = ui("Pad", Vector2.New(200, 200))
ui("Knob", Vector2.New(40, 40), pad)
joystick = pad:AddComponent("VirtualJoystick")
Step()

local heard = {}
local owner = {name = "owner"}
joystick:AddDownListener(function(...) heard[#heard + 1] = "down/" .. select("#", ...) end)
joystick:AddUpListener(function(t, x, y) heard[#heard + 1] = t.name .. "@" .. x .. "," .. y end, owner)

-- A character walks right while the pad is held right of its centre.
local walked = 0
local TestInput = Engine.TestInput
TestInput.Drag(Vector2.New(640, 360), Vector2.New(740, 360), 5)
for i = 1, 8 do
    Step()
    local x, y, strength = joystick:GetVector()
    walked = walked + x * strength
end
StepUntilIdle()
expect(walked > 2, "the character walked: " .. walked)
local x, y, strength = joystick:GetVector()
expect(x == 0 and y == 0 and strength == 0, "at rest after the release")
expect(table.concat(heard, " ") == "down/0 owner@740,360", "listeners: " .. table.concat(heard, " "))

-- The up listener with a function alone gets no point.
heard = {}
joystick:AddUpListener(function(...) heard[#heard + 1] = "up/" .. select("#", ...) end)
TestInput.Tap(Vector2.New(650, 370))
StepUntilIdle()
expect(table.concat(heard, " ") == "down/0 up/0", "listeners: " .. table.concat(heard, " "))
joystick:RemoveUpListener()
joystick:AddDownListener(function() end, owner)
)LUA"),
              "");
    // Numbers fit neither listener form, so the call is refused with the method's name and the
    // listener bound before stays.
    EXPECT_NE(ui.Run("joystick:AddDownListener(1, 2, 3)").find("invalid arguments to method: VirtualJoystick.AddDownListener"),
              std::string::npos);
    // Destroyed with a script function still bound: one report, naming the listener.
    Framework::GameDevice::isRunning = true;  // the report is written only while the game runs
    ASSERT_EQ(ui.Run("Engine.Object.DestroyImmediate(joystick.sceneObject)"), "");
    // The flag is static, so it is reset for later tests.
    Framework::GameDevice::isRunning = false;
    // Down listeners were added twice, yet there is one report: the second took the first one's
    // place.
    EXPECT_EQ(log.Count(engine::LogType::Error, "VirtualJoystick this._downHandler.luaHandler"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "VirtualJoystick this._upHandler.luaHandler"), 0);
}

}  // namespace
