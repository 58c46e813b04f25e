/*
 * Drives the runner frame by frame on the engine's test clock and checks when posted work runs.
 * Actions note their name and frame number in a shared list, so one comparison covers both order
 * and timing. Posted actions, frame-count waits and scaled-time delays are each traced this way,
 * and failing actions are checked through the engine log.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MainThreadRunner.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"

namespace {

using Framework::MainThreadRunner;

// At file scope so that lambdas without captures and LateProbe can append to it. It outlives each
// test, hence the clear in SetUp.
std::vector<std::string> events;

std::string At(const std::string& what) { return what + "@" + std::to_string(engine::Time::frameCount()); }

// Marks the late update of each frame, to place the end-of-frame calls after it.
class LateProbe : public engine::Component {
    KIV_TYPE(LateProbe, engine::Component, "Test.LateProbe")
    void LateUpdate() override { events.push_back(At("late")); }
};

class MainThreadRunnerTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        kivtest::EngineTest::SetUp();
        MainThreadRunner::ResetQuittingForTesting();
        events.clear();
        runner = MainThreadRunner::Instance();
        ASSERT_NE(runner, nullptr);
    }
    MainThreadRunner* runner = nullptr;
};

TEST_F(MainThreadRunnerTest, ActionsPostedByActionsRunInTheirPhase) {
    runner->RunOnMainThread([this] {
        events.push_back(At("plain"));
        runner->RunOnMainThread([] { events.push_back(At("posted by plain")); });
    });
    runner->RunOnMainThread(
        [this](std::any para) {
            events.push_back(At("with " + std::any_cast<std::string>(para)));
            runner->RunOnMainThread([] { events.push_back(At("posted by with-para")); });
            runner->RunOnMainThread([](std::any p) { events.push_back(At("with " + std::to_string(std::any_cast<int>(p)))); }, 7);
        },
        std::string("text"));
    // Frame 1 drains the plain actions until none is left, including the one posted during the
    // drain, then does the same for those with an argument. The plain action posted in that second
    // phase comes too late for frame 1 and runs in frame 2, after 7, which was posted later.
    Frame();
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"plain@1", "posted by plain@1", "with text@1", "with 7@1",
                                                "posted by with-para@2"}));
}

TEST_F(MainThreadRunnerTest, AThrowingActionIsLoggedAndTheDrainGoesOn) {
    runner->RunOnMainThread([] { throw std::runtime_error("socket gone"); }, "SocketMgr.OnLost");
    runner->RunOnMainThread(MainThreadRunner::Action{});  // none: skipped without a line
    runner->RunOnMainThread([] { events.push_back("next plain"); });
    runner->RunOnMainThread([](std::any) { throw std::logic_error("bad para"); }, 1, "Audio.OnEvent");
    runner->RunOnMainThread(MainThreadRunner::ActionWithPara{}, 2);
    runner->RunOnMainThread([](std::any p) { events.push_back("next with " + std::to_string(std::any_cast<int>(p))); }, 3);
    runner->RunOnMainThread([] { throw 42; });  // no std::exception, no name given
    Frame();

    EXPECT_EQ(events, (std::vector<std::string>{"next plain", "next with 3"}));
    std::vector<std::string> errors;
    for (const auto& e : log->Entries()) {
        if (e.type == engine::LogType::Error) errors.push_back(e.message);
    }
    // The order is that of the phases, not of posting: both plain failures come before "bad para",
    // although the throw of 42 was posted last.
    ASSERT_EQ(errors.size(), 3u);
    // Message, function name and the (empty) stack trace for plain actions; no trace with an argument.
    EXPECT_EQ(errors[0], "socket gone\nSocketMgr.OnLost\n");
    EXPECT_EQ(errors[2], "bad para\nAudio.OnEvent");
    EXPECT_EQ(errors[1].rfind("unknown exception\n", 0), 0u) << errors[1];
    EXPECT_NE(errors[1].find("lambda"), std::string::npos) << "the action's type names it: " << errors[1];
}

TEST_F(MainThreadRunnerTest, FrameCountCallsRunAtFrameEnds) {
    runner->sceneObject().AddComponent<LateProbe>();
    bool ranAtOnce = false;
    // A count of zero or less runs the action inside the call itself, with no frame needed.
    runner->WaitFramesAndExecute(0, [&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    runner->WaitFramesAndExecute(-3, [&] { events.push_back("negative"); });
    EXPECT_EQ(events, std::vector<std::string>{"negative"});
    events.clear();

    // Posted from the frame update: 1 and WaitOneFrame end this frame, 2 the next one.
    runner->RunOnMainThread([this] {
        // Posted in frame 1, so the waits count that frame's end as their first: 1 ends after
        // late@1 and 2 after late@2. The action for 2 is posted first, which shows that the count
        // decides and not the order of posting.
        runner->WaitFramesAndExecute(2, [] { events.push_back(At("two")); });
        runner->WaitFramesAndExecute(1, [] { events.push_back(At("one")); });
        runner->WaitOneFrame([] { events.push_back(At("one frame")); });
    });
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"late@1", "one@1", "one frame@1", "late@2", "two@2", "late@3"}));
}

TEST_F(MainThreadRunnerTest, DelaysCountScaledTime) {
    runner->WaitAndExecute(0.5f, [] { events.push_back(At("half a second")); });
    // Two frames of 0.2 give 0.4, short of 0.5. The five frames at time scale 0 add nothing, and
    // the next one brings 0.6, in frame 2 + 5 + 1 = 8.
    Frames(2, 0.2);
    EXPECT_TRUE(events.empty());
    engine::Time::SetTimeScale(0);
    Frames(5, 0.2);
    EXPECT_TRUE(events.empty());
    engine::Time::SetTimeScale(1);
    Frame(0.2);
    EXPECT_EQ(events, std::vector<std::string>{"half a second@8"});

    // A failing delayed action ends its routine; the engine logs it.
    runner->WaitAndExecute(0, [] { throw std::runtime_error("late failure"); });
    Frame(0.2);
    EXPECT_EQ(log->Count(engine::LogType::Exception, "late failure"), 1);
}

}  // namespace
