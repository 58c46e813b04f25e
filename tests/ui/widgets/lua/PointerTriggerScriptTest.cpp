// Scripts hearing the pointer triggers: call shapes with and without a table, parameters echoed,
// replaced functions released, the global trigger's (table, x, y), the argument errors and a
// failing listener.
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"
#include "ui/widgets/UIGlobalTouchTrigger.h"

namespace {



// Runs Lua scripts against the pointer triggers and checks which listeners run, in what order and
// with which arguments. Each test builds its own scenario and runs the helper chunk before scripts
// that use ui, note and expect. Listeners add an entry to the Lua list `calls`, and comparing the
// joined list checks order and count together. Run gives back an empty string on success and the
// error text otherwise, so a failed expect inside a script surfaces in the C++ assertion.
TEST(PointerTriggerScript, ClickListenersGetTheTableOnlyWhenGivenAndTheParameterBack) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The second tap still yields down:nil and up:screen because only the click listener was
    // replaced. The interval is set to 0 first, so that the click just made cannot hold back the
    // next one.
    ASSERT_EQ(ui.Run(R"LUA(
local o = ui("Ok", Vector2.New(200, 100))
local t = Framework.UIClickTrigger.Get(o)
expect(Framework.UIClickTrigger.Get(o) == t, "one trigger per object")
local self = {name = "screen"}
t:AddClickListener(function(s, e, p) note("click:" .. s.name .. ":" .. tostring(e.pointerId) .. ":" .. p) end, self, "P")
t:AddClickDownListener(function(e, p) note("down:" .. tostring(p)) end)
t:AddClickUpListener(function(s, e) note("up:" .. s.name) end, self)
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "down:nil,up:screen,click:screen:0:P", "calls")

-- A replaced function is released at once: it no longer lives in a weak table after a collection.
calls = {}
expectReplacedReleased(function(f) t:AddClickListener(f) end, function() note("second") end)
t:SetClickInterval(0)
Step(2)
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "down:nil,up:screen,second", "second only")
t:RemoveClickListener() t:RemoveClickDownListener() t:RemoveClickUpListener()
)LUA"),
              "");
}

TEST(PointerTriggerScript, GlobalListenersTakeTheTablePlaceEvenWithoutATable) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The panel spans 540 to 740 by 260 to 460, so the tap at (640, 360) reaches only the global
    // listener, while (20, 30) reaches both. uiCanvas is set on the class, not on `g`, hence the
    // reset to nil at the end.
    ASSERT_EQ(ui.Run(R"LUA(
local o = ui("Panel", Vector2.New(200, 200))
local g = Framework.UIGlobalTouchTrigger.Get(o)
Framework.UIGlobalTouchTrigger.uiCanvas = canvas:GetComponent("Engine.Canvas")
g:AddGlobalListener(function(s, x, y) note("global:" .. tostring(s) .. ":" .. x .. ":" .. y) end)
local me = {}
g:AddIgnoreTargetListener(function(s, x, y) note("outside:" .. tostring(s == me) .. ":" .. x .. ":" .. y) end, me)
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
TestInput.Tap(Vector2.New(20, 30))
StepUntilIdle()
expect(table.concat(calls, ",") == "global:nil:640:360,global:nil:20:30,outside:true:20:30", "calls")
g:RemoveGlobalListener() g:RemoveIgnoreTargetListener()
expect(not g.enabled, "off without listeners")
Framework.UIGlobalTouchTrigger.uiCanvas = nil
)LUA"),
              "");
}

TEST(PointerTriggerScript, LongPressThroughAHandlerAndThroughAScriptFunction) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The 50 frames last about 0.83 s, short of a third step at 0.9 s, and the release adds no
    // call. A tap that ends before 0.5 s still reports once, with index 0.
    ASSERT_EQ(ui.Run(R"LUA(
local o = ui("Hold", Vector2.New(200, 100))
local lp = Framework.UILongPressTrigger.Get(o)
lp:SetTriggerTime({0.5, 0.2})
lp:AddLongPressListener(function(i, p) note(i .. p) end, "h")
TestInput.Touch(0, "down", Vector2.New(640, 360))
Step(50)  -- 50 frames of 1/60 s: steps at 0.5 and 0.7 s
TestInput.Touch(0, "up", Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "0h,1h", "handler calls")
calls = {}
local me = {tag = "t"}
lp:AddLongPressListener(function(s, i, p) note(s.tag .. i .. p) end, me, "s")
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "t0s", "short press")
lp:RemoveLongPressListener()
)LUA"),
              "");
}

TEST(PointerTriggerScript, ArgumentsOfNoFormAreRejectedAndAFailingListenerIsLogged) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kHelpers), "");
    // `o` is deliberately global: each Run is a chunk of its own, and a local would be gone when
    // the calls below use it.
    ASSERT_EQ(ui.Run("o = ui('Ok', Vector2.New(200, 100))"), "");
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"Framework.UIDragTrigger.Get(o):AddDragListener(1)",
         "invalid arguments to method: Framework.UIDragTrigger.AddDragListener"},
        {"Framework.UIGlobalTouchTrigger.Get(o):AddIgnoreTargetListener('x')",
         "invalid arguments to method: Framework.UIGlobalTouchTrigger.AddIgnoreTargetListener"},
        {"Framework.UILongPressTrigger.Get(o):AddLongPressListener(function() end)",
         "invalid arguments to method: Framework.UILongPressTrigger.AddLongPressListener"},
        {"Framework.UIClickTrigger.Get(o):AddClickListener(function() end, 5)",
         "invalid arguments to method: Framework.UIClickTrigger.AddClickListener"},
    };
    for (const auto& c : cases) EXPECT_NE(ui.Run(c.call).find(c.message), std::string::npos) << c.call;

    kivtest::LogCapture log;
    // The error raised in the listener does not come back through Run, which still returns an
    // empty string; it shows up only in the log.
    ASSERT_EQ(ui.Run(R"LUA(
local t = Framework.UIClickTrigger.Get(o)
t:AddClickListener(function() error("broken listener") end)
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
t:RemoveClickListener()
)LUA"),
              "");
    EXPECT_EQ(log.Count(engine::LogType::Error, "broken listener"), 1);
}

}  // namespace
