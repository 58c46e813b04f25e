// Scripts tween values, build sequences and change the default ease through the registry's
// wrappers in a real state, on a player driven frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "middleware/tween/Tweens.h"
#include "support/ScriptTestSupport.h"

namespace {

// Each test gets its own script state, with a global events table that callbacks append to so that
// their order can be checked as text. Tween state is reset both before and after a test, because
// Tweens is reached through static calls and outlives any one fixture.
class TweenScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mw::tween::Tweens::ResetForTesting();
        L = bindings_test::NewBoundState();
        Run("events = {}  Tweens = Tweening.Tweens  Ease = Tweening.Ease");
    }
    void TearDown() override {
        // Tweens hold script functions as getters, setters and callbacks, so they are cleared
        // while the state is still alive; L is released last.
        mw::tween::Tweens::ResetForTesting();
        EngineTest::TearDown();
        L.reset();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // std::stod throws on text that is not a number, such as nil, so a missing script value fails
    // the test instead of comparing as 0.
    double Number(const std::string& expr) { return std::stod(Text(expr)); }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(TweenScriptTest, ScriptTweensAValueThroughGetterAndSetterWithAnEase) {
    Run(R"(
        value = 2
        tween = Tweens.To(function() return value end, function(v) value = v end, 10, 1)
            :SetEase(Ease.InQuad)
            :OnComplete(function() events[#events + 1] = 'done' end)
    )");
    Frame(0.5);
    // In-quad squares the elapsed fraction: halfway gives 0.5 * 0.5 = 0.25 of the distance 8, so
    // the value is 4.
    EXPECT_NEAR(Number("value"), 2 + 8 * 0.25, 1e-5);
    EXPECT_EQ(Text("tween:IsPlaying()"), "true");
    Frame(0.5);
    EXPECT_EQ(Number("value"), 10);
    EXPECT_EQ(Text("table.concat(events, ' ')"), "done");
    EXPECT_EQ(Text("tween:IsActive()"), "false");
    EXPECT_EQ(Text("Ease.IntToEnum(6) == Ease.OutQuad"), "true");
    EXPECT_NE(Error("Tweens.To(nil, function() end, 1, 1)"), "");
}

TEST_F(TweenScriptTest, ScriptErrorInACallbackIsLoggedAndKillsOnlyThatTween) {
    Run(R"(
        a, b = 0, 0
        broken = Tweens.To(function() return a end, function(v) error('setter broke') end, 1, 1)
        fine = Tweens.To(function() return b end, function(v) b = v end, 1, 1)
    )");
    // The setter raises its error on the first frame. The second frame is there to show that the
    // broken tween is not called again, hence exactly one logged error, while the other one runs
    // on.
    Frames(2, 0.25);
    EXPECT_EQ(Text("broken:IsActive()"), "false");
    EXPECT_EQ(Text("fine:IsActive()"), "true");
    EXPECT_GT(Number("b"), 0.5);
    EXPECT_EQ(log->Count(engine::LogType::Error, "setter broke"), 1);
}

TEST_F(TweenScriptTest, ChangedDefaultEaseAppliesOnlyToLaterTweens) {
    Run(R"(
        a, b = 0, 0
        Tweens.To(function() return a end, function(v) a = v end, 1, 1)
        Tweens.defaultEase = Ease.Linear
        Tweens.To(function() return b end, function(v) b = v end, 1, 1)
    )");
    EXPECT_EQ(Text("Tweens.defaultEase == Ease.Linear"), "true");
    // No frame has run before this one, so the ease is fixed when a tween is made, not when it
    // starts. At a quarter of the duration out-quad gives 0.4375 and linear 0.25, which tells the
    // two apart.
    Frame(0.25);
    EXPECT_NEAR(Number("a"), 1 - 0.75 * 0.75, 1e-5);  // made under out-quad
    EXPECT_NEAR(Number("b"), 0.25, 1e-5);
}

TEST_F(TweenScriptTest, ScriptBuildsASequenceWithACallbackAndKillsIt) {
    // Each Run is a separate chunk: x, y and seq are globals so that later chunks can reach them,
    // while the helper function is needed only here.
    Run(R"(
        x, y = 0, 0
        local function to(get, set, e, d) return Tweens.To(get, set, e, d):SetEase(Ease.Linear) end
        seq = Tweens.Sequence()
        seq:Append(to(function() return x end, function(v) x = v end, 1, 0.5))
           :AppendCallback(function() events[#events + 1] = 'half' end)
           :Append(to(function() return y end, function(v) y = v end, 1, 0.5))
        seq:SetLoops(-1):OnKill(function() events[#events + 1] = 'killed' end)
    )");
    Frames(2, 0.25);
    EXPECT_EQ(Text("table.concat(events, ' ')"), "half");
    // The callback sits at 0.5 s, between the two tweens. This frame reaches 0.75 s, halfway
    // through the second one.
    Frame(0.25);
    EXPECT_NEAR(Number("y"), 0.5, 1e-5);
    Run("seq:Kill()");
    EXPECT_EQ(Text("seq:IsActive()"), "false");
    EXPECT_EQ(Text("table.concat(events, ' ')"), "half killed");
    // With endless loops a live sequence would move y again during these frames; an unchanged 0.5
    // shows that the kill took effect.
    Frames(3, 0.25);
    EXPECT_NEAR(Number("y"), 0.5, 1e-5);
    EXPECT_EQ(Number("Tweens.ActiveCount()"), 0);
    // A sequence that has run takes no more items: a script error, not a crash.
    EXPECT_NE(Error("seq:AppendInterval(1)"), "");
}

TEST_F(TweenScriptTest, ClearAllTweenKillsTheTweensOfAnObjectsTransform) {
    Run(R"(
        go = Engine.SceneObject.New('moving')
        v, w = 0, 0
        Tweens.To(function() return v end, function(x) v = x end, 1, 1):SetTarget(go.transform)
        Tweens.To(function() return w end, function(x) w = x end, 1, 1):SetId(go.transform)
        other = Tweens.To(function() return 0 end, function() end, 1, 1)
        Framework.SceneNodeUtil.ClearAllTween(go)
    )");
    // Both the tween with the transform as target and the one with it as id are gone; only the
    // unrelated one is left.
    EXPECT_EQ(Number("Tweens.ActiveCount()"), 1);
    Run(R"(
        Tweens.To(function() return v end, function(x) v = x end, 1, 1):SetTarget(go.transform)
        Framework.SceneNodeUtil.ClearAllTween(go, true)
    )");
    // No frame has run, so v can only have reached 1 because the true argument completes the tween
    // before killing it.
    EXPECT_EQ(Number("v"), 1);
    EXPECT_EQ(Text("other:IsActive()"), "true");
    EXPECT_NE(Error("Framework.SceneNodeUtil.ClearAllTween(nil)"), "");
}

}  // namespace
