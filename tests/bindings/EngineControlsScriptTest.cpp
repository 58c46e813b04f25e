// The standard controls as scripts use them: a script builds a button, a toggle group, a slider,
// an input field and a scroll view under a canvas, drives them with Engine.TestInput frame by
// frame and checks the listener calls and the values.
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "support/UiScriptScenario.h"

namespace {

// Runs Lua chunks against a prepared canvas and turns their outcome into test results: Run gives
// back an empty string when the chunk finishes and the error text when it does not, so a failed
// expect inside the script shows up as the value compared here. The long script builds one control
// after another on the same canvas, and each part steps frames after its input before it looks at
// the listeners' records. The calls list is shared by the button and toggle parts and has to be
// emptied between them. The second test feeds faulty chunks and searches the returned text.
TEST(EngineControlsScript, AScriptDrivesTheControlsWithTestInput) {
    // The script relies on this scenario for canvas, Step and StepUntilIdle, which it uses without
    // defining them.
    kivtest::UiScriptScenario ui;
    // Tap points are the screen centre plus the control's position: the second toggle at (100,
    // 200) is tapped at (740, 560). The slider covers x 440 to 840, so 540 is a quarter, 2.5 of
    // 10, reported as 2; 2.6 becomes 3, 3.2 is 3 again and makes no call, and 99 is held at 10,
    // hence 2,3,10. In the field the validator drops # by returning 0 and the limit of 8 cuts
    // abcdefghijk to abcdefgh. The content is 600 high in a view of 200, so its bottom end lies at
    // an offset of 400.
    ASSERT_EQ(ui.Run(R"LUA(
local UI = Engine.UI
local TestInput = Engine.TestInput
local calls = {}
local function note(s) calls[#calls + 1] = s end
local function expect(cond, what) if not cond then error(what, 2) end end
-- A UI object of `size` at `pos` (from the parent's centre; the screen's centre is 640, 360).
local function ui(name, size, pos, parent, withImage)
    local o = Engine.SceneObject.New(name)
    o.transform:SetParent((parent or canvas).transform, false)
    local r = o:AddComponent("Engine.RectTransform")
    r.sizeDelta = size
    r.anchoredPosition = pos or Vector2.zero
    if withImage ~= false then o:AddComponent("Engine.UI.Image") end
    return o, r
end

-- A button: one click, listeners removed by function.
local okObject = ui("Ok", Vector2.New(200, 80), Vector2.New(-400, 200))
local ok = okObject:AddComponent("Engine.UI.Button")
local onOk = function() note("ok") end
ok.onClick:AddListener(onOk)
ok.onClick:AddListener(function() note("ok2") end)
TestInput.Tap(Vector2.New(240, 560))
StepUntilIdle()
ok.onClick:RemoveListener(onOk)
TestInput.Tap(Vector2.New(240, 560))
StepUntilIdle()
expect(table.concat(calls, ",") == "ok,ok2,ok2", "button: " .. table.concat(calls, ","))

-- A toggle group of two that does not switch off.
calls = {}
local groupObject = ui("Group", Vector2.New(300, 100), Vector2.New(0, 200), nil, false)
local group = groupObject:AddComponent("Engine.UI.ToggleGroup")
local toggles = {}
for i = 1, 2 do
    local o = ui("T" .. i, Vector2.New(100, 100), Vector2.New(-100 + (i - 1) * 200, 200))
    local t = o:AddComponent("Engine.UI.Toggle")
    t.group = group
    t.onValueChanged:AddListener(function(on) note("t" .. i .. "=" .. tostring(on)) end)
    toggles[i] = t
end
Step()
expect(toggles[1].isOn and not toggles[2].isOn, "the group starts with its first toggle on")
TestInput.Tap(Vector2.New(740, 560))
StepUntilIdle()
TestInput.Tap(Vector2.New(740, 560))
StepUntilIdle()
expect(group.activeToggleCount == 1 and toggles[2].isOn, "one toggle stays on")
expect(table.concat(calls, ",") == "t1=true,t1=false,t2=true", "toggles: " .. table.concat(calls, ","))

-- A slider from 0 to 10 in whole numbers: pressed at a quarter of its width.
local sliderObject, sliderRect = ui("Slider", Vector2.New(400, 20), Vector2.New(0, 0))
local slider = sliderObject:AddComponent("Engine.UI.Slider")
local _, area = ui("Area", Vector2.zero, Vector2.zero, sliderObject, false)
area.anchorMin = Vector2.zero
area.anchorMax = Vector2.one
local _, fill = ui("Fill", Vector2.zero, Vector2.zero, area.sceneObject, false)
slider.fillRect = fill
slider.maxValue = 10
slider.wholeNumbers = true
local values = {}
slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
TestInput.Tap(Vector2.New(540, 360))
StepUntilIdle()
slider.value = 2.6
slider.value = 3.2
slider.value = 99
expect(table.concat(values, ",") == "2,3,10", "slider: " .. table.concat(values, ","))
expect(slider.value == 10 and math.abs(fill.anchorMax.x - 1) < 1e-6, "slider clamps")

-- An input field: focused by a tap, typed into, ended with Return.
local fieldObject = ui("Field", Vector2.New(300, 60), Vector2.New(-400, -200))
local field = fieldObject:AddComponent("Engine.UI.InputField")
field.characterLimit = 8
field.onValidateInput = function(text, index, c) if c == string.byte("#") then return 0 end return c end
local ended
field.onEndEdit:AddListener(function(text) ended = text end)
TestInput.Tap(Vector2.New(240, 160))
StepUntilIdle()
expect(field.isFocused, "the tap focuses the field")
TestInput.Type("ab#cdefghijk")
Step()
TestInput.Key("Return", "down")
StepUntilIdle()
expect(field.text == "abcdefgh", "field: " .. field.text)
expect(ended == "abcdefgh" and not field.isFocused, "the edit ended")

-- A scroll view: dragged up, it glides and reports its position.
local viewObject, viewRect = ui("View", Vector2.New(300, 200), Vector2.New(400, -200))
local scroll = viewObject:AddComponent("Engine.UI.ScrollRect")
local _, content = ui("Content", Vector2.New(0, 600), Vector2.zero, viewObject, false)
content.anchorMin = Vector2.New(0, 1)
content.anchorMax = Vector2.New(1, 1)
content.pivot = Vector2.New(0.5, 1)
scroll.content = content
scroll.horizontal = false
local reports = 0
scroll.onValueChanged:AddListener(function(pos) reports = reports + 1 end)
Step()
expect(math.abs(scroll.verticalNormalizedPosition - 1) < 1e-4, "starts at the top")
TestInput.Drag(Vector2.New(1040, 100), Vector2.New(1040, 200), 4)
StepUntilIdle()
local released = scroll.verticalNormalizedPosition
Step(30)
expect(scroll.verticalNormalizedPosition < released, "it glides on after the drag")
expect(reports > 5, "reports: " .. reports)
scroll.verticalNormalizedPosition = 0
expect(math.abs(content.anchoredPosition.y - 400) < 1e-3, "the bottom end shows")
scroll.movementType = UI.ScrollRect.MovementType.Clamped
expect(scroll.movementType == UI.ScrollRect.MovementType.Clamped, "movement type")
)LUA"),
              "");
}

// The chunks run one after another in the same scenario, so this also shows that a script error
// leaves it usable for the next chunk. The checks look for a fragment of the message, which leaves
// room for the position and traceback text around it.
TEST(EngineControlsScript, BadTestInputIsAScriptError) {
    kivtest::UiScriptScenario ui;
    EXPECT_NE(ui.Run("Engine.TestInput.Touch(0, 'press', Vector2.New(1, 1))").find("touch action"), std::string::npos);
    EXPECT_NE(ui.Run("Engine.TestInput.Key('NoSuchKey', 'down')").find("unknown key"), std::string::npos);
    // An axis name that is not known raises an error instead of reading as zero, so a misspelt
    // name is noticed.
    EXPECT_NE(ui.Run("return Engine.Input.GetAxis('Wheel')").find("not set up"), std::string::npos);
    // No touch is down at this point, so even index 0 is past the end.
    EXPECT_NE(ui.Run("return Engine.Input.GetTouch(0)").find("out of range"), std::string::npos);
    // A listener that fails is logged; the ones after it still run.
    kivtest::LogCapture log;
    // Invoke calls the listeners directly, so no tap or frame step is needed and the button can do
    // without an image. The empty result shows that the first listener's error does not travel out
    // of Invoke, while the assert on the global reached would fail the chunk if the second
    // listener had been skipped.
    EXPECT_EQ(ui.Run(R"LUA(
        local o = Engine.SceneObject.New("Ok")
        o.transform:SetParent(canvas.transform, false)
        o:AddComponent("Engine.RectTransform")
        local b = o:AddComponent("Engine.UI.Button")
        b.onClick:AddListener(function() error("listener broke") end)
        b.onClick:AddListener(function() reached = true end)
        b.onClick:Invoke()
        assert(reached, "the second listener ran")
    )LUA"),
              "");
    // Exactly one entry: the error is neither swallowed nor logged again by an outer handler.
    EXPECT_EQ(log.Count(engine::LogType::Exception, "listener broke"), 1);
}

}  // namespace
