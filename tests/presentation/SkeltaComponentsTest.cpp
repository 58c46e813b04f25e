// The skeletal character components on a real engine player: the action listener fed by the
// scene and user-interface animation components, and the per-character material copy with its
// dissolve range and its return over the runtime's materials at every camera.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/MeshFilter.h"
#include "engine/RectTransform.h"
#include "engine/RenderLog.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "middleware/skeletal/SkeletonComponents.h"
#include "presentation/SkeltaActionEventHandler.h"
#include "presentation/SkeltaOverrideRenderer.h"

namespace {

using engine::SceneObject;
using Kiv::SkeltaActionEventHandler;
using Kiv::SkeltaOverrideRenderer;
using mw::skeletal::SkeletonAnimation;
using mw::skeletal::SkeletonData;
using mw::skeletal::SkeletonGraphic;

// Plays a small two-clip character through the skeletal runtime and checks the two components
// built on it. The action listener subscribes to the animation state when it starts, then passes
// starts, completions and keyed events on as action, event and parameter. The override renderer
// copies the shared material on first need and puts that copy back whenever a camera is about to
// draw. Both read their event and property names from static strings, which the fixture restores
// after each test. Most tests run a frame first, because components only start then.
std::shared_ptr<SkeletonData> HeroData() {
    auto data = std::make_shared<SkeletonData>("hero");
    auto attack = data->AddAnimation("attack", 0.1f);
    // Both keys share the time 0.05 and are expected in the order they were added. The first has
    // no string, so its parameter arrives empty.
    attack->AddEvent(0.05f, "hit");
    attack->AddEvent(0.05f, "sound", "slash");
    data->AddAnimation("idle", 0.1f);
    data->SetBounds({{0, 1, 0}, {2, 4, 0}});  // y from -1 to 3
    return data;
}

class Skelta : public kivtest::EngineTest {
protected:
    void TearDown() override {
        // Tests change these static names, and they would otherwise carry over into the next test
        // in the same process.
        SkeltaActionEventHandler::ACTIONSTART = "actionStart";
        SkeltaActionEventHandler::ACTIONCOMPLETE = "actionComplete";
        SkeltaOverrideRenderer::dissolveRangePropName = "_DissolveRange";
        EngineTest::TearDown();
    }
    // A listener on the object recording "action/event/parameter".
    SkeltaActionEventHandler* Listen(SceneObject* go) {
        auto* h = go->AddComponent<SkeltaActionEventHandler>();
        h->AddActionEventListener(SkeltaActionEventHandler::ActionHandler(
            [this](std::string_view a, std::string_view e, std::string_view p) {
                // The views are copied into one string at once, since they need not outlive the
                // call.
                heard.push_back(std::string(a) + "/" + std::string(e) + "/" + std::string(p));
            }));
        return h;
    }
    std::vector<std::string> heard;
};

TEST_F(Skelta, StartsCompletesAndKeyedEventsReachTheListenerOnlyAfterItStarted) {
    SceneObject* go = SceneObject::Create("hero");
    auto* anim = go->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(HeroData());
    Listen(go);
    // The listener component exists, but its start only comes with the next frame, so the start of
    // "idle" is missed.
    anim->AnimationState()->SetAnimation(0, "idle", false);  // before the listener started
    Frame(0.01);
    EXPECT_TRUE(heard.empty());

    // Changed after the listener started and still heard as "began", so the name is read at the
    // moment of each notification.
    SkeltaActionEventHandler::ACTIONSTART = "began";
    anim->AnimationState()->SetAnimation(0, "attack", false);
    // Ten frames of 0.02 make 0.2 seconds, well past the keys at 0.05 and the end at 0.1. The
    // entry does not loop, so one completion is expected.
    Frames(10, 0.02);
    EXPECT_EQ(heard, (std::vector<std::string>{"attack/began/", "attack/hit/", "attack/sound/slash",
                                               "attack/actionComplete/"}));
}

TEST_F(Skelta, ALoopingComponentReportsNoCompletionsWhateverItsEntryDoes) {
    struct Case {
        bool ui;
        bool componentLoops;
        int completions;
    };
    // Covers the scene and the interface component, each with its own loop flag on and off. The
    // entry never loops, so a missing completion can only come from the component's flag.
    for (const Case c : {Case{false, true, 0}, Case{false, false, 1}, Case{true, true, 0}, Case{true, false, 1}}) {
        heard.clear();
        SceneObject* go = SceneObject::Create("hero");
        std::shared_ptr<mw::skeletal::AnimationState> state;
        if (c.ui) {
            go->AddComponent<engine::RectTransform>();
            auto* g = go->AddComponent<SkeletonGraphic>();
            g->SetStartingLoop(c.componentLoops);
            g->SetSkeletonData(HeroData());
            state = g->AnimationState();
        } else {
            auto* a = go->AddComponent<SkeletonAnimation>();
            // The loop flag is set before the data and before the listener starts, so it is
            // already in place when notifications begin.
            a->SetLoop(c.componentLoops);
            a->SetSkeletonData(HeroData());
            state = a->AnimationState();
        }
        Listen(go);
        Frame(0.01);
        state->SetAnimation(0, "attack", false);  // the entry itself plays once
        Frames(10, 0.02);
        int completions = 0, others = 0;
        // The conditional picks which of the two counters to raise, so each notification is
        // counted exactly once.
        for (const auto& h : heard) (h == "attack/actionComplete/" ? completions : others)++;
        EXPECT_EQ(completions, c.completions) << "ui " << c.ui << " loop " << c.componentLoops;
        EXPECT_EQ(others, 3) << "start and both keyed events";
        // Removes the character at once, so it cannot add to the record during the next case.
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(Skelta, ANewListenerReplacesTheOldAndDestructionUnsubscribes) {
    SceneObject* go = SceneObject::Create("hero");
    auto* anim = go->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(HeroData());
    auto* h = Listen(go);
    int second = 0;
    // The handler refers to a local variable. That holds because the component is destroyed before
    // the test ends.
    h->AddActionEventListener(SkeltaActionEventHandler::ActionHandler(
        [&](std::string_view, std::string_view, std::string_view) { ++second; }));
    Frame();
    anim->AnimationState()->SetAnimation(0, "idle", false);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(second, 1);
    // The listener keeps the last notification, so its action name can still be read after the
    // call.
    EXPECT_EQ(h->eventEntry()->actionName, "idle");

    // Holding the shared state keeps it alive, so its events can be inspected after the listener
    // is gone. The count of 1 shows that registering two handlers still made only one
    // subscription.
    auto state = anim->AnimationState();
    EXPECT_EQ(state->onStart.Count(), 1u);
    engine::Object::DestroyImmediate(h);
    EXPECT_FALSE(state->onStart);
    EXPECT_FALSE(state->onComplete);
    EXPECT_FALSE(state->onEvent);
    // Fires a start on the surviving state; a subscription left behind would call into the
    // destroyed component.
    state->SetAnimation(0, "attack", false);
    EXPECT_EQ(second, 1);
}

class OverrideRenderer : public Skelta {
protected:
    void SetUp() override {
        Skelta::SetUp();
        atlas = engine::AssetStore::Add(std::make_unique<engine::Material>("Skelta/Skeleton")).Get();
        atlas->SetName("hero atlas");
        // A known value on the shared material lets tests tell a read from the original from a
        // read from the copy.
        atlas->SetFloat("_Cutoff", 0.25f);
        go = SceneObject::Create("hero");
        skeleton = go->AddComponent<SkeletonAnimation>();
        skeleton->SetSkeletonData(HeroData());
        skeleton->SetAtlasMaterials({atlas});
        over = go->AddComponent<SkeltaOverrideRenderer>();
        Frame();  // the runtime assigned its material and built its mesh
    }
    engine::Material* atlas = nullptr;
    SceneObject* go = nullptr;
    SkeletonAnimation* skeleton = nullptr;
    SkeltaOverrideRenderer* over = nullptr;
};

TEST_F(OverrideRenderer, GettersReadTheSharedMaterialAndSettersWorkOnAPrivateCopy) {
    ASSERT_EQ(over->theRenderer(), skeleton->meshRenderer());
    // Reading must not create a copy, which the check of hasInstanceMaterial below confirms. The
    // first setter is what makes one.
    EXPECT_FLOAT_EQ(over->GetFloat("_Cutoff"), 0.25f);
    EXPECT_FALSE(over->IsKeywordEnabled("DISSOLVE_ON"));
    EXPECT_FALSE(over->hasInstanceMaterial());

    over->SetFloat("_Cutoff", 0.75f);
    over->EnableKeyword("DISSOLVE_ON", true);
    ASSERT_TRUE(over->hasInstanceMaterial());
    engine::Material* copy = over->instanceMaterial();
    EXPECT_NE(copy, atlas);
    EXPECT_EQ(copy->GetName(), "hero atlas (Instance)");
    EXPECT_EQ(copy->shaderName(), "Skelta/Skeleton");
    EXPECT_FLOAT_EQ(over->GetFloat("_Cutoff"), 0.75f);
    EXPECT_TRUE(over->IsKeywordEnabled("DISSOLVE_ON"));
    EXPECT_FLOAT_EQ(atlas->GetFloat("_Cutoff"), 0.25f);
    EXPECT_FALSE(atlas->IsKeywordEnabled("DISSOLVE_ON"));
    // The renderer itself still draws with the shared list, and the copy outlives replacing it.
    EXPECT_EQ(skeleton->meshRenderer()->sharedMaterials(), std::vector<engine::Material*>{atlas});
    EXPECT_TRUE(over->GetMaterial());
    // Asking again returns the same copy, so values set earlier are not lost.
    EXPECT_EQ(over->instanceMaterial(), copy);
    over->EnableKeyword("DISSOLVE_ON", false);
    EXPECT_FALSE(copy->IsKeywordEnabled("DISSOLVE_ON"));
}

TEST_F(OverrideRenderer, EveryCameraRenderPutsTheCopyBackOverWhatTheRuntimeAssigned) {
    // Two cameras make the hook run twice in a frame, which the count of 2 below expects.
    for (const char* name : {"main", "ui"}) SceneObject::Create(name)->AddComponent<engine::Camera>();
    Frame();
    EXPECT_EQ(skeleton->meshRenderer()->sharedMaterial(), atlas);  // no copy yet: nothing replaced
    ASSERT_TRUE(over->GetMaterial());
    Frame();
    // Only now does the renderer hold the copy: making it does not assign it, the camera's hook
    // does.
    EXPECT_EQ(skeleton->meshRenderer()->sharedMaterial(), over->instanceMaterial());
    int hooks = 0;
    for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::WillRenderObject)) {
        hooks += e.component == engine::RenderLog::DescribeComponent(*over) ? 1 : 0;
    }
    EXPECT_EQ(hooks, 2);
    // The runtime assigns the shared material again whenever it updates the mesh. This is why the
    // copy has to be put back at each camera render and not just once.
    skeleton->LateUpdateMesh();  // the runtime's next assignment
    EXPECT_EQ(skeleton->meshRenderer()->sharedMaterial(), atlas);
    EXPECT_TRUE(over->instanceMaterial() != nullptr);
}

TEST_F(OverrideRenderer, TheDissolveRangeRunsFromThePivotToTheMeshTop) {
    over->UpdateWorldRangeY();  // no copy: nothing
    EXPECT_EQ(over->worldRangeY(), (engine::Vector4{0, 0, 0, 0}));
    ASSERT_TRUE(over->GetMaterial());
    struct Case {
        engine::Vector3 position;
        engine::Vector3 scale;
        engine::Vector4 expected;
    };
    // The mesh top is at local height 3, so the range is y to y + 3 * scale: 10 to 13, then -2 to
    // -2 + 3 * 2 = 4. The lower end is the pivot, not the mesh bottom at -1.
    for (const Case& c : {Case{{0, 10, 0}, {1, 1, 1}, {10, 13, 0, 0}}, Case{{5, -2, 0}, {1, 2, 1}, {-2, 4, 0, 0}}}) {
        go->transform().SetPosition(c.position);
        go->transform().SetLocalScale(c.scale);
        over->UpdateWorldRangeY();
        EXPECT_EQ(over->worldRangeY(), c.expected);
        EXPECT_EQ(over->instanceMaterial()->GetVector("_DissolveRange"), c.expected);
    }
    // The property name is read on each update, so a new name takes effect on a copy that already
    // exists.
    SkeltaOverrideRenderer::dissolveRangePropName = "_Range";
    over->UpdateWorldRangeY();
    EXPECT_EQ(over->instanceMaterial()->GetVector("_Range"), (engine::Vector4{-2, 4, 0, 0}));
}

TEST_F(Skelta, WithoutARendererSettersAreRefusedAndNothingIsCopied) {
    auto* bare = SceneObject::Create("bare")->AddComponent<SkeltaOverrideRenderer>();
    // Without a renderer there is nothing to copy: this call answers false, getters and setters
    // throw, and the range update returns quietly.
    EXPECT_FALSE(bare->GetMaterial());
    EXPECT_THROW(bare->SetFloat("_Cutoff", 1), std::logic_error);
    EXPECT_THROW(bare->GetFloat("_Cutoff"), std::logic_error);
    bare->UpdateWorldRangeY();
    EXPECT_FALSE(bare->hasInstanceMaterial());
}

}  // namespace
