// Injected input as the frame sees it: touch phases, the mouse, keys, axes and typed text; replay
// files and their errors; SmoothDamp's step; the animator stand-in's state and call log.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/EngineTestSupport.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"

namespace {

using engine::Input;
using engine::InputInjector;
using engine::TouchPhase;
using K = engine::InputEvent::Kind;

class InputFrames : public kivtest::EngineTest {};

TEST_F(InputFrames, TouchPhasesFollowWhatWasInjected) {
    // Down, two still frames, a move, up: one phase per frame; Ended shows for one frame only.
    const long f = InputInjector::Touch(K::TouchDown, 3, {10, 20}, 0.5f);
    // The down lands in frame f and the move in f + 3, so f + 1 and f + 2 carry no event and must
    // read as Stationary.
    InputInjector::Queue(f + 3, {K::TouchMove, 3, {15, 18}, 0.7f, {}});
    InputInjector::Queue(f + 4, {K::TouchUp, 3, {15, 18}, 1, {}});
    std::vector<TouchPhase> phases;
    // Six frames for five phases: in the last one the touch is gone, so nothing is added.
    for (int i = 0; i < 6; ++i) {
        Frame();
        if (Input::touchCount() == 1) phases.push_back(Input::GetTouch(0).phase);
    }
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Stationary,
                                               TouchPhase::Moved, TouchPhase::Ended}));
    EXPECT_EQ(Input::touchCount(), 0);

    // A press and a release queued for one frame are split over two frames; the first touch
    // moves the mouse position.
    InputInjector::Touch(K::TouchDown, 0, {100, 200});
    InputInjector::Touch(K::TouchUp, 0, {100, 200});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition().x, 100);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Only index 0 exists while one touch is present; an index past the end throws and does not
    // return an empty touch.
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);

    // Two fingers, the move's delta and pressure.
    InputInjector::Touch(K::TouchDown, 0, {0, 0}, 0.25f);
    InputInjector::Touch(K::TouchDown, 1, {50, 50});
    Frame();
    // The delta is taken from the finger's last position: 58 - 50 = 8 and 44 - 50 = -6. Finger 0
    // gets no event here and keeps its pressure of 0.25.
    InputInjector::Touch(K::TouchMove, 1, {58, 44}, 2.5f);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).pressure, 0.25f);
    const engine::Touch t = Input::GetTouch(1);
    EXPECT_EQ(t.fingerId, 1);
    EXPECT_EQ(t.deltaPosition.x, 8);
    EXPECT_EQ(t.deltaPosition.y, -6);
    // Pressure above 1 is passed on without clamping.
    EXPECT_EQ(t.pressure, 2.5f);
    // With pressure support off, a touch reads 1 whatever was injected, here 2.5.
    Input::SetTouchPressureSupported(false);
    InputInjector::Touch(K::TouchMove, 1, {60, 44}, 2.5f);
    Frame();
    EXPECT_EQ(Input::GetTouch(1).pressure, 1);
}

TEST_F(InputFrames, MouseKeysAxesAndText) {
    // Gives the axes a known starting point, since they report the movement since the frame
    // before: 30 - 10 = 20 and 5 - 10 = -5.
    InputInjector::Mouse(K::MouseMove, -1, {10, 10});
    Frame();
    const long f = InputInjector::Mouse(K::MouseDown, 0, {30, 5});
    // The release is queued for the same frame as the press but held back to the next, so the
    // press is visible for a full frame.
    InputInjector::Queue(f, {K::MouseUp, 0, {30, 5}, 1, {}});
    InputInjector::Key(engine::KeyCode::LeftControl, true);
    InputInjector::Type("hi");
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 20);
    EXPECT_EQ(Input::GetAxis("Mouse Y"), -5);
    EXPECT_TRUE(Input::GetKeyDown(engine::KeyCode::LeftControl));
    EXPECT_EQ(Input::inputString(), "hi");
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
    // No release was injected, so the key still reads as held, while GetKeyDown was true only in
    // the frame of the press. Typed text also lasts one frame.
    EXPECT_TRUE(Input::GetKey(engine::KeyCode::LeftControl));
    EXPECT_FALSE(Input::GetKeyDown(engine::KeyCode::LeftControl));
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_THROW(Input::GetAxis("Horizontal"), std::invalid_argument);
    EXPECT_EQ(engine::KeyCodeFromName("LeftControl"), engine::KeyCode::LeftControl);
    // Key names are case-sensitive, and an unknown one gives None instead of throwing.
    EXPECT_EQ(engine::KeyCodeFromName("leftcontrol"), engine::KeyCode::None);
}

TEST(InputReplay, ParsesEventsAndNamesTheFirstBadLine) {
    std::vector<engine::InputReplay::Entry> entries;
    std::string error;
    // The comment line and the blank line produce no entries, a line may end in CRLF, and the last
    // needs no line break at all. Six lines therefore give four entries.
    ASSERT_TRUE(engine::InputReplay::Parse("# taps\n"
                                           "{\"frame\": 3, \"touch\": {\"action\": \"down\", \"id\": 2, \"x\": 1, \"y\": 2, \"pressure\": 0.5}}\r\n"
                                           "\n"
                                           "{\"frame\": 4, \"mouse\": {\"action\": \"up\", \"button\": 1, \"x\": 5, \"y\": 6}}\n"
                                           "{\"frame\": 4, \"key\": {\"action\": \"down\", \"code\": \"LeftControl\"}}\n"
                                           "{\"frame\": 9, \"text\": \"abc\"}",
                                           entries, error))
        << error;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].frame, 3);
    EXPECT_EQ(entries[0].event.kind, K::TouchDown);
    EXPECT_EQ(entries[0].event.id, 2);
    EXPECT_EQ(entries[0].event.pressure, 0.5f);
    EXPECT_EQ(entries[1].event.kind, K::MouseUp);
    // The id field depends on the kind of event: the finger for a touch, the button for the mouse,
    // the key code for a key.
    EXPECT_EQ(entries[1].event.id, 1);
    EXPECT_EQ(entries[2].event.id, static_cast<int>(engine::KeyCode::LeftControl));
    EXPECT_EQ(entries[3].event.text, "abc");

    // Each case pairs an input with a piece of the message it must produce. A frame has to be a
    // whole number from 1 up, so both 0 and 1.5 are refused, and a line must carry exactly one
    // kind of event.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"{\"frame\": 1, \"text\": \"a\"}\nnot json", "input line 2: not valid JSON"},
        {"[1]", "input line 1: not a JSON object"},
        {"{\"frame\": 0, \"text\": \"a\"}", "input line 1: needs \"frame\""},
        {"{\"frame\": 1.5, \"text\": \"a\"}", "input line 1: needs \"frame\""},
        {"{\"frame\": 1}", "exactly one of"},
        {"{\"frame\": 1, \"text\": \"a\", \"key\": {}}", "exactly one of"},
        {"{\"frame\": 1, \"touch\": {\"action\": \"tap\", \"x\": 1, \"y\": 1}}", "touch action"},
        {"{\"frame\": 1, \"touch\": {\"action\": \"down\", \"x\": \"1\", \"y\": 1}}", "\"x\" and \"y\""},
        {"{\"frame\": 1, \"touch\": {\"action\": \"down\", \"x\": 1, \"y\": 1, \"id\": -1}}", "\"id\""},
        {"{\"frame\": 1, \"touch\": {\"action\": \"down\", \"x\": 1, \"y\": 1, \"pressure\": -2}}", "\"pressure\""},
        {"{\"frame\": 1, \"mouse\": {\"action\": \"down\", \"button\": 7, \"x\": 1, \"y\": 1}}", "\"button\""},
        {"{\"frame\": 1, \"key\": {\"action\": \"down\", \"code\": \"Hyper\"}}", "known \"code\""},
        {"{\"frame\": 1, \"text\": 5}", "\"text\" must be a string"},
    };
    for (const auto& b : bad) {
        // One entry is put in beforehand, so the last check proves that a failed parse empties the
        // list. The first case also has a good line before the bad one, and that entry must not
        // survive either.
        entries.assign(1, {});
        EXPECT_FALSE(engine::InputReplay::Parse(b.text, entries, error)) << b.text;
        EXPECT_NE(error.find(b.error), std::string::npos) << b.text << " -> " << error;
        EXPECT_TRUE(entries.empty());
    }
    // A file that cannot be opened gives false and an error that names the path.
    EXPECT_FALSE(engine::InputReplay::Load("/no/such/replay.jsonl", entries, error));
    EXPECT_NE(error.find("/no/such/replay.jsonl"), std::string::npos);
}

TEST(SmoothDamp, OneStepFromRestIsTheCriticallyDampedSpring) {
    // From velocity 0: next = target + (cur - target)(1 + x)k, velocity = -w^2 (cur - target) dt k,
    // with w = 2 / T, x = w dt, k = 1 / (1 + x + 0.48x^2 + 0.235x^3).
    const float cur = 10, target = 2, T = 0.05f, dt = 1.0f / 60;
    // Here w = 40, x = 0.667 and k is about 0.513, so the step goes from 10 to about 8.84 and
    // leaves a velocity near -109.
    const float w = 2 / T, x = w * dt, k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float v = 0;
    // The velocity is passed by reference and updated, so a caller must keep it from one step to
    // the next. An infinite maximum speed switches the limit off.
    const float next = engine::SmoothDamp(cur, target, v, T, std::numeric_limits<float>::infinity(), dt);
    EXPECT_NEAR(next, target + (cur - target) * (1 + x) * k, 1e-5f);
    EXPECT_NEAR(v, -w * w * (cur - target) * dt * k, 1e-3f);
    // Repeated steps arrive without overshooting; a speed limit slows the first step; no time, no move.
    float p = cur;
    // The single step above left a velocity behind; this run has to start from rest again.
    v = 0;
    // 120 steps are two seconds, or 40 smoothing times, enough to settle within 0.001 of the
    // target.
    for (int i = 0; i < 120; ++i) {
        p = engine::SmoothDamp(p, target, v, T, std::numeric_limits<float>::infinity(), dt);
        EXPECT_GE(p, target);
    }
    EXPECT_NEAR(p, target, 1e-3f);
    float limited = 0;
    // The value falls from 10 towards 2, so a slower step ends higher than the unlimited one.
    EXPECT_GT(engine::SmoothDamp(cur, target, limited, T, 1.0f, dt), next);
    float still = 3;
    // With a time step of 0 the value comes back unchanged, and so does the velocity of 3.
    EXPECT_EQ(engine::SmoothDamp(cur, target, still, T, 1.0f, 0), cur);
    EXPECT_EQ(still, 3);
}

class AnimatorStandIn : public kivtest::EngineTest {};

TEST_F(AnimatorStandIn, PlaysLayerZeroStatesAndLogsTheCalls) {
    auto* animator = engine::SceneObject::Create("Jumper")->AddComponent<engine::Animator>();
    // Without a controller the animator is not initialized, and asking for clip info gives an
    // empty list, not an error.
    EXPECT_FALSE(animator->isInitialized());
    EXPECT_TRUE(animator->GetCurrentAnimatorClipInfo(0).empty());
    engine::RuntimeAnimatorController controller;
    // This state has no clip name, so its own name is reported as the clip. As the first one
    // added, it is current as soon as the controller is set.
    controller.AddState("Idle", 1);
    controller.AddState("Jump", 0.5f, "jump_clip");
    animator->SetRuntimeAnimatorController(&controller);
    EXPECT_TRUE(animator->isInitialized());
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0).at(0).clipName, "Idle");
    EXPECT_TRUE(animator->Play("Jump", 0, 0.5f));
    // An update of 0 moves no time, so the state stays at the half-way point that Play asked for.
    animator->Update(0);
    // Only layer 0 can play. This call and the unknown state after it return false and leave
    // "Jump" current, yet both still go into the call log.
    EXPECT_FALSE(animator->Play("Jump", 1, 0));
    EXPECT_FALSE(animator->Play("Fly"));
    animator->SetTrigger("Pressed");
    animator->ResetTrigger("Pressed");
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0).at(0).clipName, "jump_clip");
    EXPECT_TRUE(animator->GetCurrentAnimatorClipInfo(1).empty());
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);
    Frame(0.125);  // the frame's own advance: a quarter of the half-second state
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-5f);
    // The log holds explicit calls only: the frame's own advance is not listed as an Update.
    // Arguments left out of Play appear as -1.
    EXPECT_EQ(animator->calls(), (std::vector<std::string>{"Play(Jump,0,0.5)", "Update(0)", "Play(Jump,1,0)", "Play(Fly,-1,-1)",
                                                          "SetTrigger(Pressed)", "ResetTrigger(Pressed)"}));
    // Disabling alone makes it read as not initialized, although the controller is still set.
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->isInitialized());
}

}  // namespace
