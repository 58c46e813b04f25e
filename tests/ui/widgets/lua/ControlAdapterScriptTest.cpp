// Scripts hearing the engine's controls through the adapters: found only beside their control, one
// call per event however often a listener is added, removal detaching every run-time listener,
// the slider and input field pass-throughs, the argument errors, the reports at destruction, and
// measuring a text at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTestSupport.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "lunex/ObjectModel.h"
#include "startup/GameDevice.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/ToggleAdapter.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"

namespace {

// Runs scripts against the adapters that sit between the engine's controls and script functions.
// Each test first runs kHelpers, where a shared set of script functions is needed, then a chunk
// that builds controls, fires their events and compares what was noted. Run returns the error
// text, so an empty string is a pass. An adapter holds one script function per event, which is why
// adding twice still gives one call and why a function left bound is reported at destruction.
TEST(ControlAdapterScript, AnAdapterIsFoundOnlyBesideItsControl) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // Asking for an adapter where the control is missing must give nil and leave the object as it
    // was, hence the component count before and after. Where the button exists, the lookup by path
    // and the one by object must meet in the same adapter.
    ASSERT_EQ(ui.Run(R"LUA(
local plain = ui("Plain", Vector2.New(10, 10))
local before = plain.componentCount
for _, name in ipairs({"ButtonAdapter", "ScrollRectAdapter", "SliderAdapter", "InputFieldAdapter"}) do
    expect(Framework[name].Get(plain) == nil, name .. " without its control")
    expect(Framework[name].GetFrom(canvas, "Plain") == nil, name .. " from a path without its control")
end
expect(plain.componentCount == before, "nothing added")

local row = ui("Row", Vector2.New(10, 10))
local ok = ui("Ok", Vector2.New(10, 10))
ok.transform:SetParent(row.transform, false)
ok:AddComponent("Engine.UI.Button")
local a = Framework.ButtonAdapter.GetFrom(canvas, "Row/Ok")
expect(a ~= nil and a == Framework.ButtonAdapter.Get(ok), "one adapter, found by path")
expect(a.btn == ok:GetComponent("Engine.UI.Button"), "its button")
expect(Framework.ButtonAdapter.GetFrom(canvas, "Row/Missing") == nil, "a path leading nowhere")
)LUA"),
              "");
}

// Checks both halves of the listener's life: a second add replaces the function instead of
// stacking a second call, and a removal clears the event's whole run-time list, not just the
// adapter's own entry.
TEST(ControlAdapterScript, TwoAddsCallOncePerEventAndRemoveDetachesEveryRuntimeListener) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The controls are placed apart so that the tap at the screen's centre reaches the button
    // alone. The text field's second add has no table, and only its "text:abc" is noted, so it
    // replaced the first form. A click carries no value, hence the "nil" at the end of
    // "click:t:nil".
    ASSERT_EQ(ui.Run(R"LUA(
local me = {tag = "t"}
local function listen(prefix) return function(s, v) note(prefix .. ":" .. s.tag .. ":" .. tostring(v)) end end

local so = ui("Slider", Vector2.New(100, 20), Vector2.New(0, 200))
local slider = so:AddComponent("Engine.UI.Slider")
local sa = Framework.SliderAdapter.Get(so)
sa:AddOnValueChanged(listen("slider"), me)
sa:AddOnValueChanged(listen("slider"), me)
slider.value = 0.5

local fo = ui("Field", Vector2.New(100, 20), Vector2.New(0, -200))
local field = fo:AddComponent("Engine.UI.InputField")
local fa = Framework.InputFieldAdapter.Get(fo)
fa:AddOnValueChanged(listen("text"), me)
fa:AddOnValueChanged(function(v) note("text:" .. v) end)
fa:AddOnEndEdit(listen("end"), me)
fa:AddOnEndEdit(listen("end"), me)
fa:SetText("abc")
field.onEndEdit:Invoke("abc")

local ro = ui("Scroll", Vector2.New(100, 100), Vector2.New(300, 0))
local scroll = ro:AddComponent("Engine.UI.ScrollRect")
local ra = Framework.ScrollRectAdapter.Get(ro)
ra:AddOnValueChanged(function(p) note("scroll:" .. p.x .. ":" .. p.y) end)
ra:AddOnValueChanged(function(p) note("scroll:" .. p.x .. ":" .. p.y) end)
scroll.onValueChanged:Invoke(Vector2.New(0.5, 0.25))

local bo = ui("Ok", Vector2.New(200, 100))
bo:AddComponent("Engine.UI.Button")
local ba = Framework.ButtonAdapter.Get(bo)
ba:AddClickListener(listen("click"), me)
ba:AddClickListener(listen("click"), me)
Step(2)
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "slider:t:0.5,text:abc,end:t:abc,scroll:0.5:0.25,click:t:nil", "once each")

-- Removal takes every run-time listener of the event, one a script attached itself included.
calls = {}
slider.onValueChanged:AddListener(function(v) note("direct:" .. v) end)
field.onEndEdit:AddListener(function(v) note("directEnd:" .. v) end)
sa:RemoveOnValueChanged()
fa:RemoveOnValueChanged()
fa:RemoveOnEndEdit()
ra:RemoveOnValueChanged()
ba:RemoveClickListener()
slider.value = 0.25
fa:SetText("abcd")
field.onEndEdit:Invoke("abcd")
scroll.onValueChanged:Invoke(Vector2.New(0, 0))
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(#calls == 0, "nothing after removal")

-- An adapter that never looked its control up detaches nothing.
local other = ui("Other", Vector2.New(100, 20), Vector2.New(-300, 0))
local s2 = other:AddComponent("Engine.UI.Slider")
s2.onValueChanged:AddListener(function(v) note("kept:" .. v) end)
Framework.SliderAdapter.Get(other):RemoveOnValueChanged()
s2.value = 1
expect(table.concat(calls, ",") == "kept:1", "kept")

-- Added again after removal: one forwarder again.
calls = {}
sa:AddOnValueChanged(function(v) note("again:" .. v) end)
sa:AddOnValueChanged(function(v) note("again:" .. v) end)
slider.value = 0.75
expect(table.concat(calls, ",") == "again:0.75", "again once")
sa:RemoveOnValueChanged()
)LUA"),
              "");
}

// Checks the two conditions a click must meet to reach the script: enough time since the last one
// that passed, and a finger on the screen.
TEST(ControlAdapterScript, ButtonAdapterHoldsClicksBackForItsInterval) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The count goes 1, 2, 2. The first tap passes and the one right after it is held back. The
    // direct Invoke calls need a finger down, which rests at (5, 5) so that its own release can't
    // click the button; of two in one frame one passes. Once the finger is lifted, a further
    // Invoke adds nothing.
    ASSERT_EQ(ui.Run(R"LUA(
local bo = ui("Ok", Vector2.New(200, 100))
local button = bo:AddComponent("Engine.UI.Button")
local ba = Framework.ButtonAdapter.Get(bo)
ba:SetClickInterval(0.5)
ba:AddClickListener(function() note("click") end)
Step(40)  -- past the interval after the start
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
TestInput.Tap(Vector2.New(640, 360))  -- inside the interval
StepUntilIdle()
expect(#calls == 1, "second held back")
Step(30)
TestInput.Touch(0, "down", Vector2.New(5, 5))  -- one finger on the screen, off the button
Step(2)
button.onClick:Invoke()
button.onClick:Invoke()  -- the same frame
expect(#calls == 2, "one press passed")
TestInput.Touch(0, "up", Vector2.New(5, 5))
StepUntilIdle()
button.onClick:Invoke()  -- no finger on the screen
expect(#calls == 2, "no touch, no click")
ba:RemoveClickListener()
)LUA"),
              "");
}

// Checks that the adapters go through the control's own setters, so the control's limits still
// apply to values set from a script.
TEST(ControlAdapterScript, SliderAndInputFieldPassThroughs) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // SetValue hands back its argument, 5, and not the value the slider took, which is clamped to
    // 1; a script that needs the real value has to call GetValue. A character limit of 0, a
    // negative one or none at all leaves the earlier limit of 6, which then cuts "abcdefgh" to
    // "abcdef".
    ASSERT_EQ(ui.Run(R"LUA(
local so = ui("Slider", Vector2.New(100, 20))
local slider = so:AddComponent("Engine.UI.Slider")
local sa = Framework.SliderAdapter.Get(so)
expect(sa:SetValue(5) == 5, "the argument back")
expect(sa:GetValue() == 1 and slider.value == 1, "clamped to the range")

local fo = ui("Field", Vector2.New(100, 20), Vector2.New(0, 100))
local field = fo:AddComponent("Engine.UI.InputField")
local fa = Framework.InputFieldAdapter.Get(fo)
fa:SetCharacterLimit(6)
for _, keep in ipairs({0, -3}) do
    fa:SetCharacterLimit(keep)
    expect(field.characterLimit == 6, "kept at " .. keep)
end
fa:SetCharacterLimit()
expect(field.characterLimit == 6, "kept without a number")
fa:SetText("abcdefgh")
expect(fa:GetText() == "abcdef" and field.text == "abcdef", "through the field's setter: " .. fa:GetText())
)LUA"),
              "");
}

// Checks that a wrong argument raises a script error naming the class and method, instead of being
// ignored or converted.
TEST(ControlAdapterScript, ArgumentsOfNoFormAreRejected) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The three objects are globals on purpose: the snippets below run as chunks of their own and
    // could not see locals.
    ASSERT_EQ(ui.Run(R"LUA(
o = ui("Controls", Vector2.New(100, 20))
o:AddComponent("Engine.UI.InputField")
b = ui("Ok", Vector2.New(100, 20))
b:AddComponent("Engine.UI.Button")
s = ui("Slider", Vector2.New(100, 20))
s:AddComponent("Engine.UI.Slider")
)LUA"),
              "");
    // Each pair is a snippet and the error text it must produce. A listener takes a function,
    // alone or followed by a table, so both a number in the function's place and a number after it
    // are refused.
    ExpectErrors(ui, {
        {"Framework.InputFieldAdapter.Get(o):SetCharacterLimit('x')",
         "invalid arguments to method: Framework.InputFieldAdapter.SetCharacterLimit"},
        {"Framework.InputFieldAdapter.Get(o):AddOnEndEdit(1)",
         "invalid arguments to method: Framework.InputFieldAdapter.AddOnEndEdit"},
        {"Framework.ButtonAdapter.Get(b):AddClickListener(function() end, 5)",
         "invalid arguments to method: Framework.ButtonAdapter.AddClickListener"},
        {"Framework.SliderAdapter.Get(s):SetValue('high')", "invalid arguments to method: Framework.SliderAdapter.SetValue"},
        {"Framework.ContentSizeImmediate.Get(o):GetPreferredSize(1)",
         "invalid arguments to method: Framework.ContentSizeImmediate.GetPreferredSize"},
    });
}

// Checks that a script function still bound when its adapter is destroyed leaves one error line
// per event, and that one removed in time leaves none.
TEST(ControlAdapterScript, DestroyingAnAdapterWithABoundFunctionReportsIt) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    kivtest::LogCapture log;
    // Reports are written only while the game counts as running, so the flag is up for the
    // destruction and lowered again afterwards, being static.
    Framework::GameDevice::isRunning = true;
    // Destroy takes effect later in the frame, so the closing Step is needed before the log is
    // read. The slider's function is removed first, which makes it the silent case.
    ASSERT_EQ(ui.Run(R"LUA(
local b = ui("Ok", Vector2.New(100, 20))
b:AddComponent("Engine.UI.Button")
Framework.ButtonAdapter.Get(b):AddClickListener(function() end)
local f = ui("Field", Vector2.New(100, 20))
f:AddComponent("Engine.UI.InputField")
local fa = Framework.InputFieldAdapter.Get(f)
fa:AddOnValueChanged(function() end)
fa:AddOnEndEdit(function() end)
local quiet = ui("Quiet", Vector2.New(100, 20))
quiet:AddComponent("Engine.UI.Slider")
Framework.SliderAdapter.Get(quiet):AddOnValueChanged(function() end)
Framework.SliderAdapter.Get(quiet):RemoveOnValueChanged()
Engine.Object.Destroy(b)
Engine.Object.Destroy(f)
Engine.Object.Destroy(quiet)
Step()
)LUA"),
              "");
    Framework::GameDevice::isRunning = false;
    const auto errors = log.Entries();
    // Only errors are kept, so other log output can't upset the exact comparison.
    std::vector<std::string> lines;
    for (const auto& e : errors) {
        if (e.type == engine::LogType::Error) lines.push_back(e.message);
    }
    // Comparing the full list also fixes the order: the button was destroyed before the field, and
    // the field reports its value listener before its end-edit one. No line may name Canvas/Quiet.
    EXPECT_EQ(lines, (std::vector<std::string>{"ButtonAdapter    Canvas/Ok    Need lua Exec Unbind",
                                               "InputFieldAdapter.valueChanged    Canvas/Field    Need lua Exec Unbind",
                                               "InputFieldAdapter.endEdit    Canvas/Field    Need lua Exec Unbind"}));
}

// Checks that a text can be measured straight after it changes, without waiting for a frame's
// layout.
TEST(ControlAdapterScript, PreferredSizeFollowsATextChangeInTheSameFrame) {
    kivtest::UiScriptScenario ui;
    auto* label = ui.Add<engine::Text>(ui.Rect("Label", {10, 10}));
    label->SetFont(engine::Text::BuiltinFont());
    label->SetFontSize(10);
    label->SetText("Hi");
    // The scene object, not the text component, becomes the script's global, since the script adds
    // a layout element and a fitter to it.
    lunex::PushObject(ui.state().L(), &label->sceneObject());
    lua_setglobal(ui.state().L(), "label");
    // No Step stands between setting the text and the second measurement, so a stale layout would
    // return the short width again. Each axis follows its own fit mode: the width is the text's
    // preferred width, while the height is the layout element's minimum of 40, whatever the text's
    // own height.
    ASSERT_EQ(ui.Run(R"LUA(
local text = label:GetComponent("Engine.UI.Text")
local element = label:AddComponent("Engine.UI.LayoutElement")
element.minHeight = 40
local fitter = label:AddComponent("Engine.UI.ContentSizeFitter")
fitter.horizontalFit = Engine.UI.ContentSizeFitter.FitMode.PreferredSize
fitter.verticalFit = Engine.UI.ContentSizeFitter.FitMode.MinSize
Step()
local measure = Framework.ContentSizeImmediate.Get(label)
assert(Framework.ContentSizeImmediate.Get(label) == measure, "one component")
local short = measure:GetPreferredSize()
text.text = "A much longer label than before"
local long = measure:GetPreferredSize()
assert(long.x > short.x and long.x == text.preferredWidth, "preferred width at once: " .. short.x .. " " .. long.x)
assert(long.y == 40 and long.y ~= text.preferredHeight, "minimum height: " .. long.y)
)LUA"),
              "");
}

// Not visible to scripts: a toggle change reaches the function unless two fingers touch.
TEST(ToggleAdapter, AChangeWhileTwoFingersTouchIsDroppedAndOneByCodeWithoutTouchPasses) {
    kivtest::UiScriptScenario ui;
    // The listener gets the toggle's scene object and the new state, and records them as
    // "Sound:true" or "Sound:false".
    ASSERT_EQ(ui.Run("seen = {} function onToggle(go, on) seen[#seen + 1] = go.name .. ':' .. tostring(on) end"), "");
    auto* toggle = ui.Add<engine::Toggle>(ui.Image("Sound", {100, 40}, {0, 200}));
    auto* adapter = Framework::ToggleAdapter::Get(&toggle->sceneObject());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->toggle(), toggle);
    adapter->AddOnValueChanged(ui.state().GetGlobalFunction("onToggle"));
    // Added twice to show that a change still makes a single call.
    adapter->AddOnValueChanged(ui.state().GetGlobalFunction("onToggle"));

    // Both fingers land away from the toggle, which is centred 200 units higher; they matter only
    // by being down. The two steps let the input system register them before the change.
    ui.Down({10, 10}, 0);
    ui.Down({30, 10}, 1);
    ui.Step(2);
    adapter->SetIsOn(true);
    // The toggle itself does change; just the call to the script is dropped.
    EXPECT_TRUE(adapter->isOn());
    ui.Up({10, 10}, 0);
    ui.Up({30, 10}, 1);
    ui.StepUntilIdle();
    adapter->SetIsOn(false);
    // The whole record is one entry: "Sound:true" was dropped for good, not delivered late once
    // the fingers lifted, and "Sound:false" came once despite the two adds.
    EXPECT_EQ(ui.Run("assert(table.concat(seen, ',') == 'Sound:false', table.concat(seen, ','))"), "");
    adapter->RemoveOnValueChanged();
    EXPECT_EQ(toggle->onValueChanged().GetRuntimeListenerCount(), 0);
}

}  // namespace
