// Effect helpers on the frame-stepped player: the effect player's delay, duration and listener
// table, the accelerator's speeds, the mirror and the pitch-following parent node.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bindings/BindingsTestSupport.h"
#include "engine/Animation.h"
#include "engine/Animator.h"
#include "engine/EngineTestSupport.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "presentation/EffectHelpers.h"
#include "startup/GameDevice.h"
#include "support/ScriptTestSupport.h"

namespace {

using Kiv::EffectPlayer;

// Runs the effect helpers in frames of chosen length and compares object states and a script log
// with what the timing predicts. Player builds a "Unit" with an "Fx" child and binds a script
// function and table to its EffectPlayer; the script appends each call to the global string calls,
// which Calls reads back. Delay, duration and flags are set before the first frame, because that
// frame starts the effect. The accelerator, mirror and parent node tests build their own objects
// and use no script.
class Effects : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        L = bindings_test::NewBoundState();
        // Both functions write the name of the table they receive, so "finish:L " also proves that
        // the listener table was passed as the argument.
        L->DoString("calls = ''  listener = { name = 'L', OnDestroy = function(t) calls = calls .. 'destroy:' .. t.name .. ' ' end }"
                    "  function onFinish(t) calls = calls .. 'finish:' .. t.name .. ' ' end");
        Framework::GameDevice::isRunning = true;
    }
    void TearDown() override {
        // The flag is static and would otherwise stay set for later tests.
        Framework::GameDevice::isRunning = false;
        L.reset();
        EngineTest::TearDown();
    }
    // An effect object under a parent, its player listening through the script table.
    EffectPlayer* Player(float delay, float duration, bool listen = true) {
        // Each call replaces parent and fx, so a test that loops must destroy the old parent
        // before it asks for another player. The names give the path "Unit/Fx" expected in the
        // error text.
        parent = engine::SceneObject::Create("Unit");
        fx = engine::SceneObject::Create("Fx");
        fx->transform().SetParent(&parent->transform(), false);
        auto* p = fx->AddComponent<EffectPlayer>();
        p->DelayTime = delay;
        // Without listen no handler is bound, which leaves the test free to bind one itself.
        p->Duration = duration;
        if (listen) p->AddFinishListener(L->GetGlobalFunction("onFinish"), L->GetGlobalTable("listener"));
        return p;
    }
    std::string Calls() { return kivtest::ScriptText(*L, "calls"); }
    std::unique_ptr<lunex::LuaState> L;
    engine::SceneObject* parent = nullptr;
    engine::SceneObject* fx = nullptr;
};

TEST_F(Effects, ADelayedEffectShowsForItsDurationThenHidesAndTellsTheTable) {
    Player(0.5f, 1);
    Frame(0.25);  // starts: hidden for the delay
    EXPECT_FALSE(fx->activeSelf());
    Frame(0.25);
    EXPECT_FALSE(fx->activeSelf());
    Frame(0.25);  // 0.5 s after start
    EXPECT_TRUE(fx->activeSelf());
    // The frame that showed the object adds nothing to the duration, so these four give 4 x 0.25 =
    // 1 s. Reaching the duration exactly does not finish the effect; the next frame, at 1.25 s,
    // does.
    Frames(4, 0.25);  // 1 s gathered
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_EQ(Calls(), "");
    Frame(0.25);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(Calls(), "finish:L ");
    // Another second passes to show that the finish does not repeat.
    Frames(4, 0.25);
    EXPECT_EQ(Calls(), "finish:L ");  // once
}

TEST_F(Effects, PlayingTwiceDuringTheDelayShowsOnceFromTheLastPlay) {
    // The long duration keeps a finish out of the way of the delay checks.
    auto* p = Player(0.5f, 5);
    Frame(0.25);
    Frame(0.25);
    p->Play();  // 0.25 s after start: the show moves to 0.75
    // This is 0.5 s after start, when the first play would have shown the object. It stays hidden,
    // so the second play replaced the pending call.
    Frame(0.25);
    EXPECT_FALSE(fx->activeSelf());
    Frame(0.25);
    EXPECT_TRUE(fx->activeSelf());
    // No further show is pending, so the replaced call cannot turn up later.
    EXPECT_FALSE(p->IsInvoking(EffectPlayer::kRealPlay));

    p->Stop();
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(p->isUpdateWaitFinish);
}

TEST_F(Effects, AZeroDurationFinishesInTheFirstFrameAndKeepsTheObjectWhenAsked) {
    // With a duration of 0 the time of the first frame is already more than enough, so start and
    // finish fall into one frame.
    auto* p = Player(0, 0);
    p->InActiveOnFinish = false;
    Frame();
    EXPECT_EQ(Calls(), "finish:L ");
    EXPECT_TRUE(fx->activeSelf());
    // The wait ends even though the object stays active, so the finish does not depend on hiding
    // it.
    EXPECT_FALSE(p->isUpdateWaitFinish);
}

TEST_F(Effects, SwitchingOffFromOutsideFinishesOnceOnlyWithTheFlag) {
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        L->DoString("calls = ''");
        auto* p = Player(0, 10);
        p->IsDisableForFinish = flag;
        Frame();
        // The parent goes inactive while the object's own flag is still set; that is how the
        // player tells an outside switch from its own.
        parent->SetActive(false);
        EXPECT_EQ(Calls(), flag ? "finish:L " : "");
        // With the flag the finish also hides the object itself; without it the object keeps its
        // own active state.
        EXPECT_EQ(fx->activeSelf(), !flag);
        // With the flag the object is now inactive itself, so toggling the parent no longer
        // reaches it and no second finish follows.
        parent->SetActive(true);
        parent->SetActive(false);
        EXPECT_EQ(Calls(), flag ? "finish:L " : "");

        // The object's own deactivation is not a finish.
        parent->SetActive(true);
        // Played again so that the object is active and unfinished before it is switched off
        // directly.
        p->Play();
        fx->SetActive(false);
        EXPECT_EQ(Calls(), flag ? "finish:L " : "");
        // Unbound before the destroy, which would otherwise call the table's OnDestroy and log an
        // error.
        p->RemoveFinishListener();
        engine::Object::Destroy(parent);
        Frame();
    }
}

TEST_F(Effects, DestroyRunsTheTablesOnDestroyAndReportsAHandlerLeftBound) {
    struct Case {
        const char* name;
        bool finishFirst;
        bool removeFirst;
        const char* calls;
        int errors;
    };
    // A finish does not unbind the handler, so "after finish" still reports one error. Removing it
    // first silences both the OnDestroy call and the error.
    for (const Case c : {Case{"bound", false, false, "destroy:L ", 1}, Case{"after finish", true, false, "finish:L destroy:L ", 1},
                         Case{"removed", false, true, "", 0}}) {
        SCOPED_TRACE(c.name);
        L->DoString("calls = ''");
        log->Clear();
        // A duration of 0 finishes in the single frame below, while 10 s is far from over when the
        // object is destroyed.
        auto* p = Player(0, c.finishFirst ? 0 : 10);
        Frame();
        if (c.removeFirst) p->RemoveFinishListener();
        engine::Object::Destroy(parent);
        // Destroy is carried out during a frame, so one must pass before the calls and errors are
        // read.
        Frame();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(log->Count(engine::LogType::Error, "EffectPlayer finishCallbackFunc    Unit/Fx    Need lua Exec Unbind"), c.errors);
    }

    // Without a table nothing is called, and the handler left bound is still reported.
    L->DoString("calls = ''");
    log->Clear();
    auto* p = Player(0, 0, false);
    // The duration is 0, so the finish does happen; the missing table alone keeps the function
    // from being called.
    p->AddFinishListener(L->GetGlobalFunction("onFinish"), nullptr);
    Frame();
    engine::Object::Destroy(parent);
    Frame();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(log->Count(engine::LogType::Error, "EffectPlayer finishCallbackFunc"), 1);
}

TEST_F(Effects, TheAcceleratorSpeedsUpEverythingAnimatedInTheActiveTree) {
    auto* root = engine::SceneObject::Create("Fx");
    auto* ps = root->AddComponent<engine::ParticleSystem>();
    auto* animator = root->AddComponent<engine::Animator>();
    auto* child = engine::SceneObject::Create("Child");
    child->transform().SetParent(&root->transform(), false);
    auto* legacy = child->AddComponent<engine::Animation>();
    // Two clips give two states, to show that the speed reaches each state of the legacy animation
    // and not just the first.
    ASSERT_TRUE(legacy->SetField("clips", nlohmann::json::parse(R"([{"name": "a"}, {"name": "b"}])")));
    auto* off = engine::SceneObject::Create("Off");
    off->transform().SetParent(&root->transform(), false);
    auto* offPs = off->AddComponent<engine::ParticleSystem>();
    // Switched off before the accelerator gathers, so this particle system is left out of its
    // list.
    off->SetActive(false);
    auto* acc = root->AddComponent<Kiv::EffectAccelerator>();

    acc->SetPlaySpeed(2.5f);  // before start: gathers first
    EXPECT_EQ(ps->main().simulationSpeed(), 2.5f);
    EXPECT_EQ(animator->speed(), 2.5f);
    EXPECT_EQ(legacy->GetState("a")->speed(), 2.5f);
    EXPECT_EQ(legacy->GetState("b")->speed(), 2.5f);
    EXPECT_EQ(offPs->main().simulationSpeed(), 1);

    Frame();
    // Activating the child later does not gather again, so its speed stays 1 while the rest of the
    // tree follows.
    off->SetActive(true);
    acc->SetPlaySpeed(0.5f);
    EXPECT_EQ(ps->main().simulationSpeed(), 0.5f);
    EXPECT_EQ(offPs->main().simulationSpeed(), 1);  // inactive at start: left out
}

TEST_F(Effects, TheMirrorFlipsDepthAndTurnsHalfWayAndTheParentNodeFollowsThePitch) {
    auto* go = engine::SceneObject::Create("Fx");
    // The scale starts out negative and the rotation uneven, to show that TheMirror sets fixed
    // results and does not flip or add to what it finds.
    go->transform().SetLocalScale({1, 1, -2});
    go->transform().SetLocalEulerAngles({10, 20, 30});
    auto* mirror = go->AddComponent<Kiv::EffectMirror>();
    ASSERT_TRUE(mirror->SetField("IsScaleZ", true));
    ASSERT_TRUE(mirror->SetField("IsRotationY", true));
    mirror->TheMirror(false);  // not started: nothing
    EXPECT_EQ(go->transform().localScale().z, -2);
    Frame();
    mirror->TheMirror(true);
    // Mirrored depth is minus the size of z, so -2 stays -2; unmirrored it becomes 2.
    EXPECT_EQ(go->transform().localScale().z, -2);
    // Rotations are compared by the angle between them, since different Euler angles can mean the
    // same rotation. The starting (10, 20, 30) is replaced entirely by a half turn about y.
    EXPECT_NEAR(engine::Quaternion::Angle(go->transform().localRotation(), engine::Quaternion::Euler({0, 180, 0})), 0, 1e-3);
    mirror->TheMirror(false);
    EXPECT_EQ(go->transform().localScale().z, 2);
    EXPECT_NEAR(engine::Quaternion::Angle(go->transform().localRotation(), engine::Quaternion::Identity()), 0, 1e-3);

    auto* unit = engine::SceneObject::Create("Unit");
    // The turn of 70 must not show up in the node, which takes over the pitch alone.
    unit->transform().SetLocalEulerAngles({20, 70, 0});
    auto* nodeGo = engine::SceneObject::Create("Node");
    nodeGo->transform().SetLocalEulerAngles({0, 0, 15});
    auto* node = nodeGo->AddComponent<Kiv::EffectParentNode>();
    Frame();  // no unit: nothing
    EXPECT_NEAR(engine::Quaternion::Angle(nodeGo->transform().localRotation(), engine::Quaternion::Euler({0, 0, 15})), 0, 1e-3);
    node->SetUnitGOTr(&unit->transform());
    Frame();
    // The node gets the unit's pitch negated, 20 to -20, and keeps its own roll of 15.
    EXPECT_NEAR(engine::Quaternion::Angle(nodeGo->transform().localRotation(), engine::Quaternion::Euler({-20, 0, 15})), 0, 1e-3);
    node->IsMirror = true;
    // Mirrored, the pitch keeps its sign and a half turn about y is added. Two frames show that
    // the rotation is set anew and does not build up; an added half turn would cancel itself in
    // the second.
    Frames(2);  // stable from frame to frame
    EXPECT_NEAR(engine::Quaternion::Angle(nodeGo->transform().localRotation(), engine::Quaternion::Euler({20, 180, 15})), 0, 1e-3);
}

}  // namespace
