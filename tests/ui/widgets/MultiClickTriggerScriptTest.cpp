// Scripts hearing the multi-click trigger: the call shapes, a replaced function released at once,
// the property that is always none, and calls that fit no form.
#include <gtest/gtest.h>

#include "support/UiScriptScenario.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"

namespace {

TEST(MultiClickTriggerScript, ListenersGetTheirTableAndParameterAndAReplacedOneIsReleased) {
    kivtest::UiScriptScenario ui;
    // The helpers run first in the same scenario because the script below uses ui, expect, note
    // and calls without defining them.
    ASSERT_EQ(ui.Run(kHelpers), "");
    // A finger resting at (10, 10) makes the tap on the button a two-finger one. A listener added
    // with a table gets the table, the event and the parameter; one added without gets the event
    // first, and its missing parameter arrives as nil. The click is noted last although its
    // listener was added first, since the order follows the events.
    ASSERT_EQ(ui.Run(R"LUA(
local o = ui("Ok", Vector2.New(200, 100))
local t = Kiv.MultiClickTrigger.Get(o)
expect(Kiv.MultiClickTrigger.Get(o) == t, "one trigger per object")
expect(Kiv.MultiClickTrigger.physicsRaycaster == nil, "no physics raycaster")
local me = {name = "me"}
t:AddClickListener(function(s, e, p) note("click:" .. s.name .. ":" .. p) end, me, 7)
t:AddClickDownListener(function(e, p) note("down:" .. tostring(p)) end)
t:AddClickUpListener(function(s, e) note("up:" .. s.name) end, me)
TestInput.Touch(1, "down", Vector2.New(10, 10))
Step(2)
TestInput.Tap(Vector2.New(640, 360))
Step(4)
TestInput.Touch(1, "up", Vector2.New(10, 10))
StepUntilIdle()
expect(table.concat(calls, ",") == "down:nil,up:me,click:me:7", "two fingers on the screen")

calls = {}
expectReplacedReleased(function(f) t:AddClickListener(f) end, function() note("second") end)
t:RemoveClickDownListener() t:RemoveClickUpListener()
TestInput.Tap(Vector2.New(640, 360))
StepUntilIdle()
expect(table.concat(calls, ",") == "second", "second only")
t:RemoveClickListener()
expect(Kiv.MultiClickTrigger.Get(nil) == nil, "no object")
)LUA"),
              "");
    // A number where the table belongs and a string where the function belongs both fail as a
    // mismatch of the whole call, with the method's name in the message.
    ExpectErrors(ui, {
        {"Kiv.MultiClickTrigger.Get(Engine.SceneObject.New('x')):AddClickListener(function() end, 5)",
         "invalid arguments to method: Kiv.MultiClickTrigger.AddClickListener"},
        {"Kiv.MultiClickTrigger.Get(Engine.SceneObject.New('x')):AddClickUpListener('f')",
         "invalid arguments to method: Kiv.MultiClickTrigger.AddClickUpListener"},
    });
}

}  // namespace
