// Animation event listeners hand clip events to a typed and a script handler, the tree listener
// takes over its children's typed handlers, and the artist behaviours restart, delay and destroy
// on the frame-stepped player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings/BindingsTestSupport.h"
#include "engine/Animation.h"
#include "engine/Animator.h"
#include "engine/EngineTestSupport.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "presentation/AnimationEventListener.h"
#include "presentation/AnimationLifetime.h"
#include "startup/GameDevice.h"
#include "support/ScriptTestSupport.h"

namespace {

using Framework::AnimationEventListener;
using Framework::AnimationEventListenerIncludingChildren;

// Fixture for the listener and artist behaviour tests. Animated objects raise "OnAnimationEvent",
// and both typed and script handlers append to one Lua string, `seen`, so a single comparison
// shows which handlers ran, with what parameter and in what order. Time moves when a test calls
// Frame or updates an animator itself. `seen` keeps growing within a test unless the test empties
// it.
class AnimationListeners : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        L = bindings_test::NewBoundState();
        // `byTable` expects its table as first argument and writes that table's name, here "T:";
        // `alone` expects just the event and writes "S:". The prefix therefore tells how the
        // script handler was called.
        L->DoString("seen = ''  tbl = { name = 'T' }  function byTable(t, e) seen = seen .. t.name .. ':' .. e.stringParameter .. ' ' end"
                    "  function alone(e) seen = seen .. 'S:' .. e.stringParameter .. ' ' end");
    }
    // The random queue and `isRunning` are static and would carry over into the next test, so they
    // are put back here. The Lua state goes before the base fixture is torn down.
    void TearDown() override {
        engine::Random::ResetForTesting();
        Framework::GameDevice::isRunning = false;
        L.reset();
        EngineTest::TearDown();
    }
    // An object whose animator raises "OnAnimationEvent" with `text` at 0.5 s.
    engine::SceneObject* Animated(const std::string& name, const std::string& text) {
        auto* go = engine::SceneObject::Create(name);
        auto* a = go->AddComponent<engine::Animator>();
        // `text` is pasted into the JSON unescaped, so it must not hold quotes or backslashes.
        EXPECT_TRUE(a->SetField("states", nlohmann::json::parse(R"([{"name": "Idle", "events": [{"functionName": "OnAnimationEvent", "time": 0.5, "stringParameter": ")" +
                                                                  text + R"("}]}])")));
        return go;
    }
    // Updates the animator directly, without a frame, so other objects' clocks stand still and the
    // 0.5 s event arrives once per call.
    void Raise(engine::SceneObject* go) { go->GetComponent<engine::Animator>()->Update(1); }  // one loop
    // A typed handler that writes into the same script text, so the order of both shows.
    AnimationEventListener::Handler Typed(const std::string& tag) {
        // The lambda keeps `this` and reads `L` when the event comes, so no event may be raised
        // once TearDown has released the state. Tag and parameter are pasted into a single-quoted
        // Lua literal and must not contain a quote.
        return [this, tag](const std::shared_ptr<engine::AnimationEvent>& e) {
            L->DoString("seen = seen .. '" + tag + ":" + e->stringParameter + " '");
        };
    }
    std::string Seen() { return kivtest::ScriptText(*L, "seen"); }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(AnimationListeners, TypedThenScriptHandlerTheTableFirstAndRemoveClearsBoth) {
    // The script handler is added first, yet "C:" comes out first: the order is fixed by the kind
    // of handler, not by registration. Get must return the listener already on the object, or the
    // two handlers would end up on different components.
    auto* go = Animated("Hero", "hit");
    auto* listener = AnimationEventListener::Get(go);
    EXPECT_EQ(AnimationEventListener::Get(go), listener);
    listener->AddListener(L->GetGlobalFunction("byTable"), L->GetGlobalTable("tbl"));
    listener->AddListener(Typed("C"));  // keeps the script handler
    Raise(go);
    EXPECT_EQ(Seen(), "C:hit T:hit ");

    // With a null table the function receives the event as its first argument, which is why
    // `alone` takes one parameter.
    listener->AddListener(L->GetGlobalFunction("alone"), nullptr);  // replaces the script handler only
    Raise(go);
    // The first half of the text is left from the previous Raise; the second half, "C:hit S:hit",
    // is what this one added.
    EXPECT_EQ(Seen(), "C:hit T:hit C:hit S:hit ");

    listener->RemoveListener();
    EXPECT_FALSE(listener->HasTypedHandler() || listener->HasScriptHandler());
    Raise(go);  // no handlers: ignored
    EXPECT_EQ(Seen(), "C:hit T:hit C:hit S:hit ");
}

// The tree is Root with Child and Legacy below it, and Hidden below Child, which covers a
// grandchild, an inactive object and an `Animation` in place of an `Animator`.
TEST_F(AnimationListeners, TheTreeListenerTakesTheChildrensTypedHandlersAndLeavesTheirScriptOnes) {
    auto* root = engine::SceneObject::Create("Root");
    auto* child = Animated("Child", "child");
    auto* hidden = Animated("Hidden", "hidden");
    child->transform().SetParent(&root->transform(), false);
    hidden->transform().SetParent(&child->transform(), false);
    auto* legacy = engine::SceneObject::Create("Legacy");
    legacy->transform().SetParent(&root->transform(), false);
    ASSERT_TRUE(legacy->AddComponent<engine::Animation>()->SetField(
        "clips", nlohmann::json::parse(R"([{"name": "a", "length": 0.2, "events": [{"functionName": "OnAnimationEvent", "time": 0.1, "stringParameter": "legacy"}]}])")));
    hidden->SetActive(false);
    legacy->GetComponent<engine::Animation>()->Play();

    auto* childListener = AnimationEventListener::Get(child);
    // "old" must not appear in the results: the tree listener puts its own forwarding handler in
    // this typed slot when it starts. The script handler added next has its own slot and survives.
    childListener->AddListener(Typed("old"));
    childListener->AddListener(L->GetGlobalFunction("alone"), nullptr);
    auto* tree = AnimationEventListenerIncludingChildren::Get(root);
    tree->AddListener(Typed("P"));
    tree->AddListener(L->GetGlobalFunction("byTable"), L->GetGlobalTable("tbl"));
    Frame(0.05);  // the tree listener starts
    // The test never adds a listener to Hidden, so finding one shows that the tree listener
    // created it.
    ASSERT_NE(hidden->GetComponent<AnimationEventListener>(), nullptr);  // inactive ones are covered

    Raise(child);
    // The child's typed slot runs first and leads into the tree's typed and script handlers (P,
    // T); the child's own script handler (S) follows.
    EXPECT_EQ(Seen(), "P:child T:child S:child ");
    L->DoString("seen = ''");
    hidden->SetActive(true);
    Raise(hidden);
    // With the earlier 0.05 s the clip stands at 0.15 s: past its event at 0.1 s but short of its
    // 0.2 s length, so the event comes once.
    Frame(0.1);  // the legacy clip passes its event
    EXPECT_EQ(Seen(), "P:hidden T:hidden P:legacy T:legacy ");
}

// A script handler still held at destruction is reported as an error with the object's path, once
// for each of the two listener kinds. The typed handler is present in every case and must not
// cause a line by itself.
TEST_F(AnimationListeners, DestroyedWithAScriptHandlerLogsThePathOnlyWhileRunning) {
    struct Case {
        bool running;
        bool script;
        int lines;
    };
    for (const Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.running << c.script);
        // Counts are per case, so the lines of the case before must go first.
        log->Clear();
        Framework::GameDevice::isRunning = c.running;
        auto* root = engine::SceneObject::Create("Ui");
        auto* go = engine::SceneObject::Create("Fx");
        go->transform().SetParent(&root->transform(), false);
        auto* one = AnimationEventListener::Get(go);
        auto* tree = AnimationEventListenerIncludingChildren::Get(go);
        one->AddListener(Typed("C"));
        if (c.script) {
            one->AddListener(L->GetGlobalFunction("alone"), nullptr);
            tree->AddListener(L->GetGlobalFunction("alone"), nullptr);
        }
        // Destroying the parent takes Fx with it, and the frame lets the destruction happen. The
        // logged path must still name the parent, "Ui/Fx".
        engine::Object::Destroy(root);
        Frame();
        EXPECT_EQ(log->Count(engine::LogType::Error, "AnimationEventListener._luaHandler    Ui/Fx    Need lua Exec Unbind"), c.lines);
        EXPECT_EQ(log->Count(engine::LogType::Error, "AnimationEventListenerIncludingChildren._luaHandler    Ui/Fx    Need lua Exec Unbind"),
                  c.lines);
    }
}

TEST_F(AnimationListeners, ARestartReplaysTheLayerZeroClipOnlyAfterADisable) {
    auto* go = engine::SceneObject::Create("Door");
    // Built while inactive, so the animator is already assigned when the behaviour is enabled for
    // the first time.
    go->SetActive(false);
    auto* animator = go->AddComponent<engine::Animator>();
    ASSERT_TRUE(animator->SetField("states", nlohmann::json::parse(R"([{"name": "Open", "clip": "Open", "length": 2}])")));
    auto* restart = go->AddComponent<EnableRestartAnimation_ForArtist>();
    restart->SetAnimators(animator);
    go->SetActive(true);
    Frame();
    animator->Update(1);
    // The single entry is the test's own call; a restart would have added a "Play" before it.
    EXPECT_EQ(animator->calls(), (std::vector<std::string>{"Update(1)"}));  // the first enable restarts nothing

    animator->ClearCalls();
    go->SetActive(false);
    go->SetActive(true);
    // State, layer 0 and normalized time 0, followed by a zero-length update that applies the
    // rewound pose at once instead of on the next frame.
    EXPECT_EQ(animator->calls(), (std::vector<std::string>{"Play(Open,0,0)", "Update(0)"}));
    // The clip had played at least 1 s of its 2 s, so it stood at 0.5 or later before the restart.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6);

    // A failing evaluation is swallowed; the clip still went back to its start.
    animator->Update(1);
    animator->ClearCalls();
    animator->SetUpdateFailsForTesting(true);
    // Toggling the component alone must restart the clip just as toggling the whole object does.
    restart->SetEnabled(false);
    restart->SetEnabled(true);
    EXPECT_EQ(animator->calls(), (std::vector<std::string>{"Play(Open,0,0)", "Update(0)"}));
    EXPECT_EQ(log->Count(engine::LogType::Exception), 0);

    // An animator on an inactive object is left alone.
    auto* other = engine::SceneObject::Create("Other");
    auto* far = other->AddComponent<engine::Animator>();
    // The behaviour itself sits on the active Door, so what holds it back is the state of the
    // animator's own object.
    restart->SetAnimators(far);
    other->SetActive(false);
    restart->SetEnabled(false);
    restart->SetEnabled(true);
    EXPECT_TRUE(far->calls().empty());
}

TEST_F(AnimationListeners, ARandomDelayHoldsTheAnimationAndParticlesUntilItIsOver) {
    // Queued before the object becomes active, because the delay is drawn when the behaviour
    // starts.
    engine::Random::QueueValuesForTesting({0.3f});
    auto* go = engine::SceneObject::Create("Sparks");
    go->SetActive(false);
    auto* anim = go->AddComponent<engine::Animation>();
    ASSERT_TRUE(anim->SetField("clips", nlohmann::json::parse(R"([{"name": "glow", "length": 5}])")));
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    auto* child = engine::SceneObject::Create("Child");
    child->transform().SetParent(&go->transform(), false);
    auto* childPs = child->AddComponent<engine::ParticleSystem>();
    child->SetActive(false);  // inactive ones are held too
    go->AddComponent<Framework::AnimationRandomDelay_ForArtist>();
    go->SetActive(true);
    // The behaviour starts in this frame and its 0.1 s does not count towards the delay. If it
    // did, the total would reach 0.35 s two frames later and the hold would already be over there.
    Frame(0.1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_TRUE(ps->isPaused());
    EXPECT_TRUE(childPs->isPaused());
    Frame(0.15);  // 0.15 s after start
    // Now 0.25 s after the start, still short of 0.3 s.
    Frame(0.1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_TRUE(ps->isPaused());
    Frame(0.1);  // 0.35 s after start: past the 0.3 s delay
    EXPECT_TRUE(anim->IsPlaying("glow"));
    EXPECT_TRUE(ps->isPlaying());
    // The child was never activated, so its particles are released by the behaviour although their
    // object is still inactive.
    EXPECT_TRUE(childPs->isPlaying());
}

TEST_F(AnimationListeners, AutoDestroyCountsFromStartAndReadsTheDurationEachFrame) {
    auto* quick = engine::SceneObject::Create("Quick");
    Framework::AutoDestroyDuration::Get(quick);
    auto* later = engine::SceneObject::Create("Later");
    auto* timer = Framework::AutoDestroyDuration::Get(later);
    timer->SetDuration(1);
    // The checks go through Ref, which turns false once the object is destroyed; the raw pointers
    // would dangle.
    engine::Ref<engine::SceneObject> q(quick), l(later);
    Frame(0.004);  // both start here
    Frame(0.004);
    EXPECT_TRUE(q);
    Frame(0.004);  // 0.008 s
    // Quick keeps the default duration, which these frames place above 0.008 s and at no more than
    // 0.012 s.
    EXPECT_TRUE(q);
    Frame(0.004);  // 0.012 s
    EXPECT_FALSE(q);
    Frames(10, 0.05);  // 0.512 s
    // Setting the duration destroys nothing by itself; the comparison is made in the next frame,
    // at 0.516 s. Counted from this call, Later would live on until about 1.012 s.
    timer->SetDuration(0.5);  // already past: counted from the start, not from now
    EXPECT_TRUE(l);
    Frame(0.004);
    EXPECT_FALSE(l);
}

}  // namespace
