// Scripts hear clip events through the animation event listeners and drive the effect helpers
// through their real wrappers, on a frame-stepped player.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "presentation/EffectHelpers.h"
#include "support/UiScriptScenario.h"

namespace {

TEST(AnimationEffectsScript, AScriptHearsClipEventsWithItsTableOrAloneAndWrongCallsAreRefused) {
    kivtest::UiScriptScenario ui(64, 64);
    auto* hero = engine::SceneObject::Create("Hero");
    // The clip lasts 0.5 s and fires its event at 0.1 s, so nine frames, 0.15 s, are enough to
    // pass it.
    ASSERT_TRUE(hero->AddComponent<engine::Animator>()->SetField("states", nlohmann::json::parse(R"([{"name": "Attack", "length": 0.5,
        "events": [{"functionName": "OnAnimationEvent", "time": 0.1, "stringParameter": "swing", "intParameter": 3}]}])")));

    // The handler added without a table is heard first although it was added second. The one with
    // a table gets that table as its first argument. AddListener with no arguments or with three
    // raises an error, which pcall turns into values, and the plain search for the message takes
    // its dots literally. The duration of 0.05 s covers three frames: the object is still found
    // after one and gone after six. A failed expect raises its error at level 2, so the message
    // names the line of the caller.
    EXPECT_EQ(ui.Run(R"LUA(
local function expect(ok, what) if not ok then error(what, 2) end end
heard = {}
local go = Engine.SceneObject.Find("Hero")
local listener = Framework.AnimationEventListener.Get(go)
expect(Framework.AnimationEventListener.Get(go) == listener, "one listener per object")
local owner = { name = "owner" }
listener:AddListener(function(self, e)
    heard[#heard + 1] = self.name .. " " .. e.functionName .. " " .. e.stringParameter .. " " .. e.intParameter
end, owner)
listener:AddListener(function(e) heard[#heard + 1] = "typed " .. e.stringParameter end)
Step(9)  -- 0.15 s: past the event
expect(#heard == 2 and heard[1] == "typed swing" and heard[2] == "owner OnAnimationEvent swing 3", table.concat(heard, "|"))
listener:RemoveListener()
Step(30)
expect(#heard == 2, "removed handlers still heard")

for _, cls in ipairs({"AnimationEventListener", "AnimationEventListenerIncludingChildren"}) do
    local ok, err = pcall(function() Framework[cls].Get(go):AddListener() end)
    expect(not ok and tostring(err):find("invalid arguments to method: Framework." .. cls .. ".AddListener", 1, true), tostring(err))
    ok, err = pcall(function() Framework[cls].Get(go):AddListener(print, {}, 1) end)
    expect(not ok and tostring(err):find("invalid arguments to method: Framework." .. cls .. ".AddListener", 1, true), tostring(err))
end

local restart = go:AddComponent("EnableRestartAnimation_ForArtist")
restart.animators = go:GetComponent("Engine.Animator")
expect(restart.animators == go:GetComponent("Engine.Animator"), "animators reads back")
local doomed = Engine.SceneObject.New("Doomed")
Framework.AutoDestroyDuration.Get(doomed).Duration = 0.05
Step(1)
expect(Engine.SceneObject.Find("Doomed") ~= nil, "destroyed before its duration")
Step(5)
expect(Engine.SceneObject.Find("Doomed") == nil, "not destroyed after its duration")
)LUA"),
              "");
}

TEST(AnimationEffectsScript, AScriptPlaysAnEffectWithAListenerTableThenSpeedsUpAndMirrorsOne) {
    kivtest::UiScriptScenario ui(64, 64);
    auto* fx = engine::SceneObject::Create("Fx");
    // The Z scale starts negative to show that TheMirror sets the sign and does not flip it:
    // mirrored gives -2 from -2, and back gives 2.
    fx->transform().SetLocalScale({1, 1, -2});
    fx->AddComponent<engine::ParticleSystem>();
    fx->AddComponent<engine::Animator>();
    auto* mirror = fx->AddComponent<Kiv::EffectMirror>();
    // The two flags choose what mirroring changes here: a negative Z scale together with a turn of
    // 180 about Y.
    ASSERT_TRUE(mirror->SetField("IsScaleZ", true));
    ASSERT_TRUE(mirror->SetField("IsRotationY", true));
    engine::SceneObject::Create("Hit");

    // Six frames, 0.1 s, outlast the duration of 0.05 s, so the player calls the finish function
    // once with its table and hides the object; Play shows it again. Stop adds no second finish.
    // The table must still be bound when the object is destroyed, because its OnDestroy is then
    // called; hence the last AddFinishListener before Stop. Binding a function without its table
    // is refused. SetPlaySpeed sets the particle system and the animator alike.
    EXPECT_EQ(ui.Run(R"LUA(
local function expect(ok, what) if not ok then error(what, 2) end end
calls = ""
local hit = Engine.SceneObject.Find("Hit")
local player = hit:AddComponent("Kiv.EffectPlayer")
player.Duration = 0.05
local listener = { OnDestroy = function(t) calls = calls .. "destroy " end }
function listener.Finish(t) calls = calls .. (t == listener and "finish " or "wrong table ") end
player:AddFinishListener(listener.Finish, listener)
local ok, err = pcall(function() player:AddFinishListener(listener.Finish) end)
expect(not ok and tostring(err):find("invalid arguments to method: Kiv.EffectPlayer.AddFinishListener", 1, true), tostring(err))
Step(6)  -- 0.1 s
expect(calls == "finish " and not hit.activeSelf, "finished: " .. calls)
player:Play()
expect(hit.activeSelf, "shown again")
player:RemoveFinishListener()
player:AddFinishListener(listener.Finish, listener)
player:RemoveFinishListener()  -- nothing bound at destroy: no error line
player:AddFinishListener(listener.Finish, listener)
player:Stop()
Engine.Object.Destroy(hit)
Step(1)
expect(calls == "finish destroy ", calls)

local fx = Engine.SceneObject.Find("Fx")
Step(1)
fx:AddComponent("Kiv.EffectAccelerator"):SetPlaySpeed(3)
expect(fx:GetComponent("Engine.ParticleSystem").main.simulationSpeed == 3, "particles")
expect(fx:GetComponent("Engine.Animator").speed == 3, "animator")
local mirror = fx:GetComponent("Kiv.EffectMirror")
mirror:TheMirror(true)
expect(fx.transform.localScale.z == -2 and math.abs(fx.transform.localEulerAngles.y - 180) < 1e-3, "mirrored")
mirror:TheMirror(false)
expect(fx.transform.localScale.z == 2 and math.abs(fx.transform.localEulerAngles.y) < 1e-3, "back")
)LUA"),
              "");
}

}  // namespace
