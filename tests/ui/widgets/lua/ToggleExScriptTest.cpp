// Scripts steering a ToggleEx's click: static and dynamic blocks, the held click the scripts
// decide later, the cases that drop a click, the handlers' arguments; ToggleAdapterEx forwarding
// its changes and the argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "startup/GameDevice.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"

namespace {

// A ToggleEx `t` at the screen's centre whose handlers and checkers note their calls as
// "static", "dynamic", "dynChecker", "asyncChecker" and "async" (with ":table" when called with
// the table and the toggle); tap() clicks it, joined() gives the calls so far.
const char* kToggle = R"LUA(
o = ui("Music", Vector2.New(200, 100))
t = o:AddComponent("ToggleEx")
me = {}
local function noter(name)
    return function(...)
        local n = select("#", ...)
        local s, toggle = ...
        note(name .. (n == 2 and s == me and toggle == t and ":table" or n == 0 and "" or ":bad" .. n))
    end
end
t:SetStaticalBlockClickHandler(noter("static"))
t:SetDynamicBlockClickHandler(noter("dynamic"))
t:SetDynamicBlockClickChecker(noter("dynChecker"))
t:SetAsyncBlockClickChecker(noter("asyncChecker"))
t:SetAsyncBlockClickHandler(noter("async"))
function tap() TestInput.Tap(Vector2.New(640, 360)) StepUntilIdle() end
function joined() return table.concat(calls, ",") end
Step(2)
)LUA";

// A click passes through stages that can each stop it. A static block calls its handler and ends
// there. Otherwise the dynamic checker runs, and if the dynamic flag is then set, the dynamic
// handler takes the click. Next the async checker runs; if it sets the waiting flag, the click is
// held until a later step finds that flag cleared, and then either goes to the async handler or
// flips the toggle. The dynamic flag stays set after it has diverted a click.
TEST(ToggleExScript, TheClickChain) {
    // Scripts replace single handlers, while the rest keep the noters from kToggle, so an
    // unexpected stage would show up in joined(). The final isOn also counts flips: after two
    // clicks with one decision it must be on, since a second flip would turn it off again. In the
    // last case both direct clicks go through, so the toggle goes on, then off, and the cleared
    // checkers add no third entry.
    const struct {
        const char* what;
        const char* script;  // runs after kToggle; ends with the checks
    } cases[] = {
        {"a static block calls only its handler",
         R"LUA(
t:SetIsStaticalBlockClick(true)
t:SetStaticalBlockClickHandler(function(s, tg) note("static:" .. tostring(s == me and tg == t)) end, me)
tap()
expect(joined() == "static:true" and not t.isOn, "static")
)LUA"},
        {"a dynamic checker diverts the same click",
         R"LUA(
t:SetDynamicBlockClickChecker(function() note("dynChecker") t:SetIsDynamicBlockClick(true) end)
tap()
expect(joined() == "dynChecker,dynamic" and not t.isOn and t:GetIsDynamicBlockClick(), "divert")
)LUA"},
        {"a dynamic checker that clears the flag lets the click on",
         R"LUA(
t:SetIsDynamicBlockClick(true)
t:SetDynamicBlockClickChecker(function() note("dynChecker") t:SetIsDynamicBlockClick(false) end)
tap()
expect(joined() == "dynChecker,asyncChecker" and t.isOn, "on")
)LUA"},
        {"a held click flips at the first check after the scripts decide",
         R"LUA(
t:SetAsyncBlockClickChecker(function() note("asyncChecker") t:SetIsWaitingSetAsyncBlockClick(true) end)
tap()
Step(3)
expect(not t.isOn, "still waiting")
t:SetIsWaitingSetAsyncBlockClick(false)
expect(not t.isOn, "decided on the next check")
Step()
expect(joined() == "dynChecker,asyncChecker" and t.isOn, "flipped")
)LUA"},
        {"a held click the scripts block goes to the async handler",
         R"LUA(
t:SetAsyncBlockClickChecker(function() note("asyncChecker") t:SetIsWaitingSetAsyncBlockClick(true) end)
tap()
Step(3)
t:SetIsAsyncBlockClick(true)
t:SetIsWaitingSetAsyncBlockClick(false)
Step()
expect(joined() == "dynChecker,asyncChecker,async" and not t.isOn, "blocked")
)LUA"},
        {"a second click while one waits restarts the wait: one decision",
         R"LUA(
t:SetAsyncBlockClickChecker(function() note("asyncChecker") t:SetIsWaitingSetAsyncBlockClick(true) end)
tap()
Step(2)
tap()
t:SetIsWaitingSetAsyncBlockClick(false)
Step(3)
expect(joined() == "dynChecker,asyncChecker,dynChecker,asyncChecker" and t.isOn, "flipped once")
)LUA"},
        {"disabling drops a waiting click",
         R"LUA(
t:SetAsyncBlockClickChecker(function() note("asyncChecker") t:SetIsWaitingSetAsyncBlockClick(true) end)
tap()
o:SetActive(false)
t:SetIsWaitingSetAsyncBlockClick(false)
o:SetActive(true)
Step(3)
expect(joined() == "dynChecker,asyncChecker" and not t.isOn, "dropped")
)LUA"},
        {"two fingers change nothing and call nothing",
         R"LUA(
TestInput.Touch(0, "down", Vector2.New(640, 360))
TestInput.Touch(1, "down", Vector2.New(10, 10))
Step(2)
t:OnPointerClick(nil)
expect(joined() == "" and not t.isOn, "nothing")
TestInput.Touch(0, "up", Vector2.New(640, 360))
TestInput.Touch(1, "up", Vector2.New(10, 10))
StepUntilIdle()
)LUA"},
        {"a non-interactable toggle runs its checkers but does not flip",
         R"LUA(
t.interactable = false
t:OnPointerClick(nil)
expect(joined() == "dynChecker,asyncChecker" and not t.isOn, "not flipped")
)LUA"},
        {"handlers get (table, toggle) with a table and nothing without",
         R"LUA(
t:SetDynamicBlockClickChecker(function(...) note("dynChecker:" .. select("#", ...)) end)
t:SetAsyncBlockClickChecker(function(s, tg) note("asyncChecker:" .. tostring(s == me and tg == t)) end, me)
t:OnPointerClick(nil)
t:ClearDynamicBlockClickChecker()
t:ClearAsyncBlockClickChecker()
t:OnPointerClick(nil)
expect(joined() == "dynChecker:0,asyncChecker:true" and not t.isOn, "arguments")
)LUA"},
    };
    // A new scenario for each case keeps block flags, `calls` and a half-finished wait from
    // reaching the next one. The order inside is fixed: kToggle uses the helpers, and the case
    // uses the globals kToggle leaves behind (o, t, me, tap, joined).
    for (const auto& c : cases) {
        kivtest::UiScriptScenario ui;
        ASSERT_EQ(ui.Run(kHelpers), "");
        ASSERT_EQ(ui.Run(kToggle), "");
        // EXPECT lets the remaining cases run after a failure, and the case's description tells
        // which one it was. The setup above uses ASSERT, as no case means anything without it.
        EXPECT_EQ(ui.Run(c.script), "") << c.what;
    }
}

TEST(ToggleExScript, TheAdapterForwardsChangesWithTheObjectAndOnlyBesideAToggleEx) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    ASSERT_EQ(ui.Run(kToggle), "");
    // Adding the same listener form twice must leave one listener, so the tap gives a single
    // "t:true:Music:true". Setting isOn from the script is reported like a tap. The last listener
    // has no table and gets just the object and the value, hence "Music:true". Both checkers are
    // cleared before the tap, or their noters would put entries into the same list.
    ASSERT_EQ(ui.Run(R"LUA(
local plain = ui("Plain", Vector2.New(10, 10), Vector2.New(300, 0))
plain:AddComponent("Engine.UI.Toggle")
expect(ToggleAdapterEx.Get(plain) == nil, "a plain toggle has none")
local a = ToggleAdapterEx.GetFrom(canvas, "Music")
expect(a ~= nil and a == ToggleAdapterEx.Get(o) and a.toggle == t, "found")
a:AddOnValueChanged(function(s, go, on) note("t:" .. tostring(s == me) .. ":" .. go.name .. ":" .. tostring(on)) end, me)
a:AddOnValueChanged(function(s, go, on) note("t:" .. tostring(s == me) .. ":" .. go.name .. ":" .. tostring(on)) end, me)
t:ClearDynamicBlockClickChecker()
t:ClearAsyncBlockClickChecker()
tap()
a.isOn = false
a:AddOnValueChanged(function(go, on) note(go.name .. ":" .. tostring(on)) end)
a.isOn = true
expect(joined() == "t:true:Music:true,t:true:Music:false,Music:true" and a.isOn, "forwarded once each")
a:RemoveOnValueChanged()
)LUA"),
              "");
    // These calls rely on the globals `t` and `o` from kToggle. A string is not taken as a
    // boolean, and a number is not accepted in the place of the table.
    ExpectErrors(ui, {
        {"t:SetStaticalBlockClickHandler(1)", "invalid arguments to method: ToggleEx.SetStaticalBlockClickHandler"},
        {"t:SetIsAsyncBlockClick('yes')", "invalid arguments to method: ToggleEx.SetIsAsyncBlockClick"},
        {"ToggleAdapterEx.Get(o):AddOnValueChanged(function() end, 2)",
         "invalid arguments to method: ToggleAdapterEx.AddOnValueChanged"},
    });
}

TEST(ToggleExScript, DestroyingReportsEveryBoundFunctionInOrder) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    ASSERT_EQ(ui.Run(kToggle), "");
    // kToggle binds five functions on the toggle. Clearing the dynamic handler leaves four to be
    // reported, which shows that a released function is not among them; the adapter's listener
    // adds one report of its own.
    ASSERT_EQ(ui.Run("t:ClearDynamicBlockClickHandler() ToggleAdapterEx.Get(o):AddOnValueChanged(function() end)"), "");
    kivtest::LogCapture log;
    // The flag is static and outlives this test's objects, so it goes back to false right after
    // the destruction.
    Framework::GameDevice::isRunning = true;
    // The Step after Destroy lets the destruction be carried out before the log is read.
    ASSERT_EQ(ui.Run("Engine.Object.Destroy(o) Step()"), "");
    Framework::GameDevice::isRunning = false;
    std::vector<std::string> lines;
    for (const auto& e : log.Entries()) {
        // Only the text before the first space is kept, which is the name of the bound function;
        // the object's path and the rest of the message are cut off. A message without a space
        // would be kept whole, because find then returns npos.
        if (e.type == engine::LogType::Error) lines.push_back(e.message.substr(0, e.message.find(' ')));
    }
    // The adapter's report comes wherever its component is destroyed; the toggle's come in order.
    const auto adapterLine = std::find(lines.begin(), lines.end(), "ToggleAdapterEx.ValueChanged");
    // This has to stop the test, because erasing the end iterator on the next line would be
    // undefined.
    ASSERT_NE(adapterLine, lines.end());
    // Just one entry is removed, so a second report from the adapter would stay in the list and
    // fail the comparison.
    lines.erase(adapterLine);
    // Comparing whole vectors checks order and completeness at once: an extra error, a missing one
    // or a swapped pair all fail.
    EXPECT_EQ(lines, (std::vector<std::string>{"ToggleEx._luaStaticalBlockClickHandler", "ToggleEx._luaDynamicBlockClickChecker",
                                               "ToggleEx._luaAsyncBlockClickChecker", "ToggleEx._luaAsyncBlockClickHandler"}));
}

}  // namespace
