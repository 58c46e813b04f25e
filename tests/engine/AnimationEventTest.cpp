// Clip events reach the animated object's receivers as the animator or the legacy animation
// passes them; particle systems keep their play state and clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Animation.h"
#include "engine/AnimationEvent.h"
#include "engine/Animator.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "EngineTestSupport.h"

namespace {

// Takes the functions it is told to and writes down what it got.
class Receiver : public engine::Component, public engine::AnimationEventReceiver {
    KIV_TYPE(Receiver, engine::Component, "Test.AnimationReceiver")
    std::string takes = "OnAnimationEvent";
    std::string tag;
    std::vector<std::string>* seen = nullptr;
    bool ReceiveAnimationEvent(std::string_view fn, const std::shared_ptr<engine::AnimationEvent>& e) override {
        if (fn != takes) return false;
        seen->push_back(tag + ":" + e->stringParameter + "@" + std::to_string(e->intParameter));
        return true;
    }
};

class AnimationEvents : public kivtest::EngineTest {
protected:
    Receiver* AddReceiver(engine::SceneObject* go, const std::string& tag, const std::string& takes = "OnAnimationEvent") {
        auto* r = go->AddComponent<Receiver>();
        r->tag = tag;
        r->takes = takes;
        r->seen = &seen;
        return r;
    }
    std::vector<std::string> seen;
};

TEST_F(AnimationEvents, AnAnimatorSendsItsClipEventsByNameInComponentOrderEachLoop) {
    auto* go = engine::SceneObject::Create("Hero");
    auto* animator = go->AddComponent<engine::Animator>();
    ASSERT_TRUE(animator->SetField("states", nlohmann::json::parse(R"([{"name": "Idle", "length": 1, "clip": "idle",
        "events": [{"functionName": "OnAnimationEvent", "time": 0.5, "stringParameter": "step", "intParameter": 2},
                   {"functionName": "Other", "time": 0.25, "stringParameter": "x"}]}])")));
    AddReceiver(go, "a");
    AddReceiver(go, "b");
    AddReceiver(go, "other", "Other");

    animator->Update(0.4f);
    EXPECT_EQ(seen, (std::vector<std::string>{"other:x@0"}));
    seen.clear();
    animator->SetSpeed(2);
    animator->Update(0.5f);  // 0.4 -> 1.4: the 0.5 event, then the next loop's 0.25
    EXPECT_EQ(seen, (std::vector<std::string>{"a:step@2", "b:step@2", "other:x@0"}));
    seen.clear();

    // A frame advances it too; an event nobody takes is an error line.
    ASSERT_TRUE(animator->Play("Idle", 0, 0));
    for (auto* r : go->GetComponents<Receiver>()) r->takes = "Nothing";
    Frame(0.3);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(log->Count(engine::LogType::Error, "'Other' on object 'Hero' has no receiver"), 1);

    // The test switch makes the explicit update throw.
    animator->SetUpdateFailsForTesting(true);
    EXPECT_THROW(animator->Update(0), std::runtime_error);
}

TEST_F(AnimationEvents, ALegacyAnimationPlaysItsDefaultClipAtItsSpeedAndStopsAtTheEnd) {
    auto* go = engine::SceneObject::Create("Fx");
    go->SetActive(false);
    auto* anim = go->AddComponent<engine::Animation>();
    ASSERT_TRUE(anim->SetField("clips", nlohmann::json::parse(R"([{"name": "open", "length": 1,
        "events": [{"functionName": "OnAnimationEvent", "time": 1, "stringParameter": "end"},
                   {"functionName": "OnAnimationEvent", "time": 0, "stringParameter": "start"}]},
        {"name": "spin", "length": 0.5, "loop": true}])")));
    AddReceiver(go, "r");
    go->SetActive(true);  // plays the default clip automatically
    ASSERT_NE(anim->clip(), nullptr);
    EXPECT_EQ(anim->clip()->GetName(), "open");
    EXPECT_TRUE(anim->IsPlaying("open"));

    anim->GetState("open")->SetSpeed(2);
    Frame(0.3);
    EXPECT_NEAR(anim->GetState("open")->time(), 0.6f, 1e-4);
    EXPECT_EQ(seen, (std::vector<std::string>{"r:start@0"}));
    Frame(0.3);  // past the end: the event at the end (the start's does not come again), then stopped
    EXPECT_EQ(seen, (std::vector<std::string>{"r:start@0", "r:end@0"}));
    EXPECT_FALSE(anim->isPlaying());

    EXPECT_TRUE(anim->Play("spin"));
    Frames(3, 0.5);
    EXPECT_TRUE(anim->IsPlaying("spin"));
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FALSE(anim->Play("missing"));
}

TEST_F(AnimationEvents, ParticleSystemsPlayPauseAndStopWithTheirChildren) {
    auto* root = engine::SceneObject::Create("Root");
    auto* child = engine::SceneObject::Create("Child");
    child->transform().SetParent(&root->transform(), false);
    auto* a = root->AddComponent<engine::ParticleSystem>();
    auto* b = child->AddComponent<engine::ParticleSystem>();
    EXPECT_TRUE(a->isPlaying());  // plays on awake by default
    a->main().SetSimulationSpeed(2);
    Frame(0.5);
    EXPECT_NEAR(a->time(), 1.0f, 1e-4);
    EXPECT_NEAR(b->time(), 0.5f, 1e-4);

    a->Pause();
    EXPECT_TRUE(a->isPaused() && b->isPaused());
    Frame(0.5);
    EXPECT_NEAR(a->time(), 1.0f, 1e-4);
    a->Play(false);
    EXPECT_TRUE(a->isPlaying() && b->isPaused());
    EXPECT_NEAR(a->time(), 1.0f, 1e-4);  // resumed, not restarted
    a->Stop();
    EXPECT_TRUE(a->isStopped() && b->isStopped());
    EXPECT_EQ(a->time(), 0);
    EXPECT_EQ(a->main().simulationSpeed(), 2);
}

}  // namespace
