// Scripts animate user-interface objects with one call each and hear when the animations end,
// on a canvas stepped frame by frame at 60 frames a second.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiDump.h"
#include "middleware/tween/Tweens.h"
#include "support/UiScriptScenario.h"

namespace {

// Helpers every chunk shares: `ui` makes a UI object, `calls` records completion calls, `expect`
// fails the chunk with a message.
const char* const kPrelude = R"LUA(
Tw = Kiv.CSTweenUtils
Ease = Tweening.Ease
calls = {}
function note(s) calls[#calls + 1] = s end
function expect(cond, what) if not cond then error(what, 2) end end
function near(a, b, what) expect(math.abs(a - b) < 1e-3, what .. ": " .. tostring(a) .. " is not " .. tostring(b)) end
function ui(name, size, pos, parent)
    local o = Engine.SceneObject.New(name)
    o.transform:SetParent((parent or canvas).transform, false)
    local r = o:AddComponent("Engine.RectTransform")
    r.sizeDelta = size or Vector2.New(100, 100)
    r.anchoredPosition = pos or Vector2.zero
    return o, r
end
)LUA";

// Each test gets a new fixture and so fresh prelude globals, but chunks run within one test share
// them. That is why scripts empty `calls` before a second part: completions noted earlier would
// otherwise still be in the list.
class CSTweenUtilsScript : public ::testing::Test {
protected:
    void SetUp() override {
        // Tween state is static and outlives a fixture, so tweens left by an earlier test in the
        // same process have to go before this one starts counting or stepping.
        mw::tween::Tweens::ResetForTesting();
        // A fatal failure here makes gtest skip the test body, which could not run without these
        // helpers.
        ASSERT_EQ(ui.Run(kPrelude), "");
    }
    // TearDown runs before the members are destroyed, so the tweens are dropped while the objects
    // they animate still exist.
    void TearDown() override { mw::tween::Tweens::ResetForTesting(); }
    kivtest::UiScriptScenario ui;
};

TEST_F(CSTweenUtilsScript, TheSliderFillsItsLapsStageByStage) {
    // The time is shared out by distance: 2.2 laps in 4.4 s is 2 s a lap. Frame 42 is 0.7 s, half
    // of the first stage, so 0.3 + 0.7 * 0.5 = 0.65; frame 144 is 1 s into the second, so 0.5.
    // Both are linear. Only the last stage takes the given ease: frame 234 is half of it, and
    // in-quad gives 0.25 * 0.5 = 0.125. The end falls on frame 264, so the checks at 262 and 266
    // leave two frames either side.
    ASSERT_EQ(ui.Run(R"LUA(
local slider = ui("Bar"):AddComponent("Engine.UI.Slider")
local seen = {}
slider.onValueChanged:AddListener(function(v) seen[#seen + 1] = v end)
-- 0.3 to 2.5 over 4.4 s: 0.3 -> 1 in 1.4 s, 0 -> 1 in 2 s, 0 -> 0.5 in 1 s (in-quad), then the call.
local seq = Tw.TwixelSlider(slider, 0.3, 2.5, 4.4, false, function(t) note("filled " .. t.name) end, {name = "level"}, Ease.InQuad)
expect(seq ~= nil, "a sequence")
near(slider.value, 0.3, "the start is set at once")
local plan = {{42, 0.65}, {144, 0.5}, {234, 0.125}}
local frame = 0
for _, p in ipairs(plan) do
    Step(p[1] - frame)
    frame = p[1]
    near(slider.value, p[2], "frame " .. p[1])
end
Step(262 - frame)
expect(#calls == 0, "not done before 4.4 s")
Step(4)
expect(table.concat(calls, ",") == "filled level", "one call with the table: " .. table.concat(calls, ","))
near(slider.value, 0.5, "the last fill")
local resets = 0
for i = 2, #seen do if seen[i] == 0 and seen[i - 1] == 1 then resets = resets + 1 end end
expect(resets == 2, "the bar empties after each full lap, got " .. resets)

-- 0.5 to 2: two stages to 1, then a last one to 0.001 in 0.01 s.
calls = {}
Tw.TwixelSlider(slider, 0.5, 2, 3, false, function() note("two laps") end)
Step(180)
expect(#calls == 0, "the last short stage is still ahead")
Step(2)
expect(table.concat(calls, ",") == "two laps", "called once")
near(slider.value, 0.001, "the last stage's end")

-- Start not below the end: called at once, no sequence.
calls = {}
expect(Tw.TwixelSlider(slider, 0.8, 0.8, 1, false, function() note("at once") end) == nil, "no sequence")
expect(table.concat(calls, ",") == "at once", "the call runs during the helper")
)LUA"),
              "");
}

TEST_F(CSTweenUtilsScript, NumbersCountInTheirFormatAndABadFormatFailsFirst) {
    // The count is linear, so frame 30 of 60 shows 50%. The loop runs one frame past the second to
    // leave room for rounding in the summed frame times. The pattern accepts whole digits only, so
    // a fraction would fail too, and `last` starts at -1 to let a first 0 through. The second
    // count runs downwards, from 7 to 3.
    ASSERT_EQ(ui.Run(R"LUA(
local text = ui("Coins"):AddComponent("Engine.UI.Text")
text.text = "start"
Tw.TwixelNumber(text, 0, 100, "{0}%", 1, function() note("counted") end)
local shown = {}
for i = 1, 61 do
    Step()
    shown[#shown + 1] = text.text
end
expect(shown[30] == "50%", "half-way: " .. shown[30])
expect(shown[#shown] == "100%", "the end: " .. shown[#shown])
local last = -1
for _, s in ipairs(shown) do
    local n = tonumber(s:match("^(%d+)%%$"))
    expect(n ~= nil and n >= last, "a rising percentage, got " .. s)
    last = n
end
expect(table.concat(calls, ",") == "counted", "one call")

Tw.TwixelNumber(text, 7, 3, "", 0.5, nil)
Step(40)
expect(text.text == "3", "an empty format shows plain numbers: " .. text.text)
Tw.TwixelNumber(text, 1, 2, nil, 0.5, nil)
Step(40)
expect(text.text == "2", "no format shows plain numbers")
)LUA"),
              "");
    // Taken before the bad call so that the later comparison shows the error came before any tween
    // was started.
    const int before = mw::tween::Tweens::ActiveCount();
    // The object is looked up by name because `text` was local to the chunk before. Only one value
    // is formatted, so `{0}` is valid and `{1}` has nothing to refer to.
    const std::string error = ui.Run(R"(Tw.TwixelNumber(Engine.SceneObject.Find("Coins"):GetComponent("Engine.UI.Text"), 0, 9, "{1} left", 1, nil))");
    EXPECT_NE(error.find("numberDesc \"{1} left\""), std::string::npos) << error;
    EXPECT_EQ(mw::tween::Tweens::ActiveCount(), before);
    EXPECT_NE(ui.Run(R"(Tw.TwixelNumber(Engine.SceneObject.Find("Coins"):GetComponent("Engine.UI.Text"), 0, 9, "{0", 1, nil))"), "")
        << "a stray brace";
    EXPECT_EQ(ui.Run(R"(Tw.TwixelNumber(nil, 0, 9, "{0", 1, nil))"), "") << "no target: none, before the format is read";
}

TEST_F(CSTweenUtilsScript, FadesPreferTheImageAndCompleteAtOnceWithoutAGraphic) {
    // The image starts at alpha 1, so reading 0.5 straight after the call shows that the start
    // value is written without waiting for a step. Red and blue are checked because the fade must
    // change alpha alone. For the bare object the 5 s duration does not count: its call comes
    // after a single step.
    ASSERT_EQ(ui.Run(R"LUA(
local panel = ui("Panel")
local image = panel:AddComponent("Engine.UI.Image")
image.color = Color.New(0.2, 0.4, 0.6, 1)
local group = panel:AddComponent("Engine.CanvasGroup")
Tw.TwixelFade(panel, 0.5, 0, 1, function() note("faded") end)
near(image.color.a, 0.5, "the start alpha at once")
near(image.color.r, 0.2, "red kept")
Step(30)
expect(image.color.a < 0.5 and image.color.a > 0, "fading: " .. image.color.a)
near(group.alpha, 1, "the canvas group is left alone")
near(image.color.b, 0.6, "blue kept")
Step(31)
near(image.color.a, 0, "faded out")
expect(table.concat(calls, ",") == "faded", "one call")

-- A component as the target; none of the four: only the call, on the next update.
calls = {}
local bare = ui("Bare")
local seq = Tw.TwixelFade(bare.transform, 1, 0, 5, function() note("bare") end)
expect(seq ~= nil and #calls == 0, "a sequence, not yet called")
Step()
expect(table.concat(calls, ",") == "bare", "called on the next update")
)LUA"),
              "");
}

TEST_F(CSTweenUtilsScript, LoopsCallBackEveryLapAndPathsPassTheMovedObject) {
    // Counts are read half-way through a lap, where a frame of rounding cannot change them: 105
    // frames are 3.5 laps of 30. `count` starts at -1 so that 0 proves the callback ran, and
    // `select("#", ...)` would count nil arguments too. In the path loop, frame 45 is half of lap
    // two: 60 * 0.5 = 30, whereas a lap starting from the first one's end would stay at 60.
    ASSERT_EQ(ui.Run(R"LUA(
local wheel = ui("Wheel")
local laps = 0
local seq = Tw.TwixelRotate(wheel.transform, false, Vector3.New(0, 0, 360), 0.5, true, function() laps = laps + 1 end)
Step(105)  -- 1.75 s: three laps and a half
expect(laps == 3, "a call per lap, got " .. laps)
seq:Kill()
local once = 0
Tw.TwixelRotate(wheel.transform, false, Vector3.New(0, 0, 720), 0.5, false, function() once = once + 1 end)
Step(90)
expect(once == 1, "without a loop one call, got " .. once)

-- A path: with a table, the table and the moved object; without one, nothing.
local mover, rect = ui("Mover")
local args = {}
local owner = {name = "owner"}
Tw.TwixelMovePath(mover.transform, false, {Vector3.New(100, 0, 0), Vector3.New(100, 100, 0)}, 0.5,
    function(...) args = {...} end, owner)
Step(35)
expect(#args == 2 and args[1] == owner and args[2] == mover, "table and object")
near(mover.transform.localPosition.y, 100, "at the path's end")
local count = -1
Tw.TwixelMovePath(mover.transform, false, {Vector3.New(0, 0, 0)}, 0.25, function(...) count = select("#", ...) end)
Step(20)
expect(count == 0, "no arguments without a table, got " .. count)

-- A path loop starts every lap where the first began.
mover.transform.localPosition = Vector3.New(0, 0, 0)
local ends = 0
local loop = Tw.TwixelPathLoop(mover.transform, false, {Vector3.New(60, 0, 0)}, 0.5, function() ends = ends + 1 end)
Step(45)  -- half-way through the second lap
expect(ends == 1, "one lap ended")
near(mover.transform.localPosition.x, 30, "the second lap starts at the first lap's start")
loop:Kill()
)LUA"),
              "");
}

TEST_F(CSTweenUtilsScript, AMissingFirstArgumentGivesNoneAndNoCall) {
    // The slider runs from 1 to 0, which with a real slider would call back at once, so the
    // missing target must be noticed first. Two steps follow because a callback may also come on
    // the next update, as with a fade that finds nothing to fade.
    ASSERT_EQ(ui.Run(R"LUA(
local f = function() note("called") end
local results = {
    Tw.TwixelMovePath(nil, false, {Vector3.zero}, 1, f),
    Tw.TwixelPathLoop(nil, false, {Vector3.zero}, 1, f),
    Tw.TwixelRotate(nil, false, Vector3.zero, 1, false, f),
    Tw.TwixelFade(nil, 0, 1, 1, f),
    Tw.TwixelScale(nil, Vector3.one, 1, f),
    Tw.TwixelSlider(nil, 1, 0, 1, false, f),
    Tw.TwixelNumber(nil, 0, 1, "{0}", 1, f),
    Tw.TwixelSizeDelta(nil, Vector2.one, 1, f),
    Tw.TwixelShake(nil, 1, 1, 10, 90, false, true, f),
    Tw.TwixelText(nil, "x", 1, false, f),
}
for i = 1, 10 do expect(results[i] == nil, "helper " .. i .. " gave a sequence") end
Step(2)
expect(#calls == 0, "nothing was called")
expect(Tw.New() ~= nil, "an instance")
)LUA"),
              "");
    // Leaving out required arguments is an error that names the method, unlike a nil target, which
    // quietly gives nil.
    EXPECT_NE(ui.Run("Tw.TwixelScale(Vector3.one)").find("invalid arguments to method: Kiv.CSTweenUtils.TwixelScale"),
              std::string::npos);
}

// A reward screen: the panel slides in along a path and fades in, the coins count up and the level
// bar fills over two laps; the dump half-way shows where each stands.
TEST_F(CSTweenUtilsScript, ARewardScreenAnimatesItsPanelCoinsAndLevelBar) {
    // `screen` is a global because the chunk after the dump reads `screen.done`; each callback
    // receives that table as `t` and adds its own name.
    ASSERT_EQ(ui.Run(R"LUA(
local panel, rect = ui("Reward", Vector2.New(600, 400), Vector2.New(0, -800))
local image = panel:AddComponent("Engine.UI.Image")
local coinsObject = ui("Coins", Vector2.New(300, 60), Vector2.New(0, 100), panel)
local coins = coinsObject:AddComponent("Engine.UI.Text")
coins.text = "0"
local bar = ui("Level", Vector2.New(400, 20), Vector2.New(0, -100), panel):AddComponent("Engine.UI.Slider")
screen = {done = {}}
local function done(name) return function(t) t.done[#t.done + 1] = name end end
Tw.TwixelMovePath(panel.transform, false, {Vector3.New(0, -200, 0), Vector3.New(0, 0, 0)}, 1, done("slid"), screen)
Tw.TwixelFade(panel, 0, 1, 1, done("faded"), screen)
Tw.TwixelNumber(coins, 0, 250, "{0} coins", 2, done("counted"), screen)
Tw.TwixelSlider(bar, 0, 1.5, 3, false, done("levelled"), screen)
Step(60)
)LUA"),
              "");
    // Nothing steps between the two chunks, so the dump and the script's next check see the same
    // frame, 1 s in.
    const std::string mid = engine::UiDump::Write(engine::UiDump::Format::Text);
    // Half of the 2 s count to 250.
    EXPECT_NE(mid.find("text=\"125 coins\""), std::string::npos) << mid;
    // A 600 x 400 panel centred on the origin has its corner at (-300, -200), so this shows that
    // the path from y = -800 has ended, and the last colour value that the fade has too.
    EXPECT_NE(mid.find("Reward color=(1.0, 1.0, 1.0, 1.0) rect=(-300.0, -200.0"), std::string::npos) << mid;
    // The bar needs 2 s for its full lap and 1 s for the half, 180 frames in all; the steps add up
    // to 182.
    ASSERT_EQ(ui.Run(R"LUA(
expect(table.concat(screen.done, ",") == "slid,faded", "after 1 s: " .. table.concat(screen.done, ","))
Step(60)
expect(table.concat(screen.done, ",") == "slid,faded,counted", "after 2 s: " .. table.concat(screen.done, ","))
Step(62)
expect(table.concat(screen.done, ",") == "slid,faded,counted,levelled", "after 3 s: " .. table.concat(screen.done, ","))
expect(Engine.SceneObject.Find("Canvas/Reward/Coins"):GetComponent("Engine.UI.Text").text == "250 coins", "the total")
)LUA"),
              "");
}

}  // namespace
