/*
 * Drives the click, drag, long-press and global touch triggers and compares the listener calls
 * they make with an expected record. Input comes either as touches through the scenario's event
 * system or as direct handler calls with a bare event, which let a test repeat an event within one
 * frame. Time moves only when frames are stepped, so the calls between two steps share one clock
 * reading. The running flag, the time scale and the global trigger's canvas are static, so a test
 * that changes one puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/Time.h"
#include "startup/GameDevice.h"
#include "support/UiScenario.h"
#include "ui/widgets/UIClickTrigger.h"
#include "ui/widgets/UIDragTrigger.h"
#include "ui/widgets/UIGlobalTouchTrigger.h"
#include "ui/widgets/UILongPressTrigger.h"

using Framework::UIClickTrigger;
using Framework::UIDragTrigger;
using Framework::UIGlobalTouchTrigger;
using Framework::UILongPressTrigger;

namespace {

// A 200 x 100 image at the screen's centre with a click trigger that logs every accepted event.
struct ClickFixture {
    // The members depend on this order: the image needs the scenario, and the trigger needs the
    // image's object.
    kivtest::UiScenario ui;
    engine::RectTransform* rect = ui.Image("Ok", {200, 100});
    UIClickTrigger* trigger = UIClickTrigger::Get(&rect->sceneObject());
    std::vector<std::string> calls;
    // An empty event for calling the handlers directly, past the event system.
    engine::PointerEventData event;

    // The listeners capture this fixture, so it must stay where it was built while they are
    // attached.
    ClickFixture() {
        trigger->AddClickListener([this](engine::PointerEventData&, const lunex::Value&) { calls.push_back("click"); });
        trigger->AddClickDownListener([this](engine::PointerEventData&, const lunex::Value&) { calls.push_back("down"); });
        trigger->AddClickUpListener([this](engine::PointerEventData&, const lunex::Value&) { calls.push_back("up"); });
    }
    // This body runs before the scenario is destroyed, so the trigger's slots are empty when its
    // object goes.
    ~ClickFixture() {
        trigger->RemoveClickListener();
        trigger->RemoveClickDownListener();
        trigger->RemoveClickUpListener();
    }
    engine::Vector2 center() const { return ui.ScreenCenter(*rect); }
};

}  // namespace

TEST(UIClickTrigger, TapPassesDownUpClickAndASecondClickInTheSameFrameIsDropped) {
    ClickFixture f;
    f.ui.Tap(f.center());
    f.ui.StepUntilIdle();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_GT(f.trigger->lastClickTime(), 0);

    // A second click delivered in the frame of an accepted one: the clock equals the last click.
    f.ui.Down(f.center());
    // The finger stays down during the direct calls, so one touch is present, and the down it
    // caused is cleared from the record.
    f.ui.Step(2);
    f.calls.clear();
    f.trigger->OnPointerClick(f.event);
    f.trigger->OnPointerClick(f.event);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"click"}));
    // One frame moves the clock past the last click, which is enough with the default interval.
    f.ui.Step();
    f.trigger->OnPointerClick(f.event);
    EXPECT_EQ(f.calls.size(), 2u);
    f.ui.Up(f.center());
    f.ui.StepUntilIdle();
}

TEST(UIClickTrigger, NothingPassesAfterAClickWhileTheClockStandsStill) {
    ClickFixture f;
    f.ui.Step(3);
    f.ui.Down(f.center());
    f.ui.Step(2);
    // The down went through while the clock ran. From here frames still pass but game time does
    // not, so after the next click the clock stays equal to the last click time.
    engine::Time::SetTimeScale(0);
    f.trigger->OnPointerClick(f.event);
    f.ui.Step(5);
    f.trigger->OnPointerDown(f.event);
    f.trigger->OnPointerUp(f.event);
    f.trigger->OnPointerClick(f.event);
    // The scale is restored before the check because it is shared with the other tests.
    engine::Time::SetTimeScale(1);
    // The direct up is held back as well, although the event system's down had been accepted.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"down", "click"}));  // the first down came from the event system
    f.ui.Up(f.center());
    f.ui.StepUntilIdle();
}

TEST(UIClickTrigger, TwoFingersDropClicksWithoutMovingTheClockButAnAcceptedDownStillGetsItsUp) {
    ClickFixture f;
    f.ui.Step(3);
    f.ui.Down(f.center(), 0);  // accepted: one finger
    f.ui.Step(2);
    f.ui.Down({10, 10}, 1);
    f.ui.Step(2);
    f.calls.clear();
    // A refused click must leave this time alone; otherwise it would hold back the events that
    // follow it.
    const double before = f.trigger->lastClickTime();
    f.trigger->OnPointerClick(f.event);
    f.trigger->OnPointerDown(f.event);
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.trigger->lastClickTime(), before);

    // The refused second down did not cancel the first one, so this up passes even with two
    // fingers on the screen. It also uses up the accepted down, which is why the next up is
    // dropped.
    f.trigger->OnPointerUp(f.event);  // its down was accepted
    EXPECT_EQ(f.calls, (std::vector<std::string>{"up"}));
    EXPECT_FALSE(f.trigger->isClickDown());
    f.trigger->OnPointerUp(f.event);  // no accepted down any more
    EXPECT_EQ(f.calls.size(), 1u);
    f.ui.Up(f.center(), 0);
    f.ui.Up({10, 10}, 1);
    f.ui.StepUntilIdle();
}

TEST(UIClickTrigger, AnIntervalHoldsBackEveryKindAfterAClickAndASecondAddReplacesTheFirst) {
    ClickFixture f;
    f.trigger->SetClickInterval(0.5f);
    // 40 frames of 1/64 s are 0.625 s, more than the 0.5 s interval.
    f.ui.Step(40, 1.0 / 64);  // past the interval after the start
    f.ui.Tap(f.center());
    f.ui.StepUntilIdle(600, 1.0 / 64);
    // The interval counts from a click, so the down and up of the same tap do not hold back the
    // click that ends it.
    ASSERT_EQ(f.calls, (std::vector<std::string>{"down", "up", "click"}));

    int replaced = 0;
    // A wrong parameter adds 100 instead of 1, so the final count of 1 proves both a single call
    // and the value 7.
    f.trigger->AddClickListener([&](engine::PointerEventData&, const lunex::Value& p) { replaced += p.AsNumber() == 7 ? 1 : 100; },
                                lunex::Value(7));
    f.calls.clear();
    f.ui.Tap(f.center());  // inside the interval: nothing
    f.ui.StepUntilIdle(600, 1.0 / 64);
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(replaced, 0);
    f.ui.Step(40, 1.0 / 64);
    f.ui.Tap(f.center());
    f.ui.StepUntilIdle(600, 1.0 / 64);
    // The missing "click" shows that the first listener is gone, not merely joined by the second.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(replaced, 1);
}

TEST(PointerTriggers, DestructionReportsEveryListenerLeftBehindHostOnlyOnesIncluded) {
    kivtest::UiScenario ui;
    kivtest::LogCapture log;
    auto* click = UIClickTrigger::Get(&ui.Rect("A", {10, 10})->sceneObject());
    click->AddClickListener([](engine::PointerEventData&, const lunex::Value&) {});
    // The down slot is left empty on purpose, to check below that an empty slot reports nothing.
    click->AddClickUpListener([](engine::PointerEventData&, const lunex::Value&) {});
    auto* drag = UIDragTrigger::Get(&ui.Rect("B", {10, 10})->sceneObject());
    drag->AddBeginDragListener([](engine::PointerEventData&, const lunex::Value&) {});
    auto* press = UILongPressTrigger::Get(&ui.Rect("C", {10, 10})->sceneObject());
    press->AddLongPressListener([](int, const lunex::Value&) {}, {});  // host-side: not reported

    // The flag is on just while the objects are destroyed, so the errors counted below come from a
    // running game.
    Framework::GameDevice::isRunning = true;
    engine::Object::DestroyImmediate(&click->sceneObject());
    engine::Object::DestroyImmediate(&drag->sceneObject());
    engine::Object::DestroyImmediate(&press->sceneObject());
    Framework::GameDevice::isRunning = false;
    EXPECT_EQ(log.Count(engine::LogType::Error, "UIClickTrigger.click    Canvas/A    Need lua Exec Unbind"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "UIClickTrigger.clickUp    Canvas/A    Need lua Exec Unbind"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "UIClickTrigger.clickDown"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "UIDragTrigger.beginDrag    Canvas/B    Need lua Exec Unbind"), 1);
    // The click, click-up and begin-drag listeners make three; a fourth line would mean that the
    // long-press listener was reported.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    EXPECT_EQ(UIClickTrigger::Get(nullptr), nullptr);
    EXPECT_EQ(UIDragTrigger::Get(nullptr), nullptr);
}

TEST(UIDragTrigger, DragEventsReachTheirListenersAndASecondAddReplacesTheFirst) {
    kivtest::UiScenario ui;
    auto* rect = ui.Image("Pad", {300, 300});
    auto* drag = UIDragTrigger::Get(&rect->sceneObject());
    std::vector<std::string> calls;
    drag->AddDragListener([&](engine::PointerEventData&, const lunex::Value&) { calls.push_back("old"); });
    drag->AddDragListener([&](engine::PointerEventData&, const lunex::Value&) { calls.push_back("drag"); });
    drag->AddBeginDragListener([&](engine::PointerEventData&, const lunex::Value&) { calls.push_back("begin"); });
    drag->AddEndDragListener([&](engine::PointerEventData&, const lunex::Value&) { calls.push_back("end"); });
    const auto c = ui.ScreenCenter(*rect);
    ui.Drag(c, {c.x + 100, c.y}, 5);
    ui.StepUntilIdle();
    // The number of drag events is not fixed, so the test checks the two ends and that everything
    // between them is "drag", which also rules out the replaced "old".
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "begin");
    EXPECT_EQ(calls.back(), "end");
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i], "drag");
    drag->RemoveDragListener();
    drag->RemoveBeginDragListener();
    drag->RemoveEndDragListener();
}

namespace {

// A long-press button under a clock of 1/64 s frames, logging (index, game time) of each call.
struct PressFixture {
    // 1/64 is exact in binary, so adding frames gathers no rounding error.
    static constexpr double kDt = 1.0 / 64;
    kivtest::UiScenario ui;
    engine::RectTransform* rect = ui.Image("Hold", {200, 100});
    UILongPressTrigger* trigger = UILongPressTrigger::Get(&rect->sceneObject());
    std::vector<std::pair<int, double>> calls;

    PressFixture() {
        // The first delay is 0.5 s and the last one repeats, so a held press fires 0.5, 0.7 and
        // 0.9 s after the down, then every 0.2 s.
        trigger->SetTriggerTime({0.5f, 0.2f});
        trigger->AddLongPressListener([this](int i, const lunex::Value&) { calls.emplace_back(i, engine::Time::time()); },
                                      {});
    }
    // The cast rounds down: 0.3 s is 19.2 frames, so 19 are stepped, about 0.297 s.
    void Hold(double seconds) { ui.Step(static_cast<int>(seconds / kDt), kDt); }
    engine::Vector2 center() const { return ui.ScreenCenter(*rect); }
};

}  // namespace

TEST(UILongPressTrigger, AShortPressFiresIndexZeroOnceAtTheRelease) {
    PressFixture f;
    f.ui.Down(f.center());
    // One frame delivers the touch before the start time is read, so the times below are allowed
    // to be two frames off.
    f.ui.Step(1, f.kDt);
    const double start = engine::Time::time();
    f.Hold(0.3);
    EXPECT_TRUE(f.calls.empty());
    f.ui.Up(f.center());
    f.ui.Step(1, f.kDt);
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].first, 0);
    EXPECT_NEAR(f.calls[0].second - start, 0.3, 2 * f.kDt);
    // Waiting well past the first delay shows that the release ended the chain.
    f.Hold(1.0);
    EXPECT_EQ(f.calls.size(), 1u);
}

TEST(UILongPressTrigger, AHeldPressFiresOnTheScheduleWithTheLastDelayRepeatingAndReleaseAddsNothing) {
    PressFixture f;
    f.ui.Down(f.center());
    f.ui.Step(1, f.kDt);
    const double start = engine::Time::time();
    // 64 frames reach the steps at 0.5, 0.7 and 0.9 s but not the one at 1.1 s.
    f.Hold(1.0);
    f.ui.Up(f.center());
    f.ui.Step(1, f.kDt);
    ASSERT_EQ(f.calls.size(), 3u);
    const double at[] = {0.5, 0.7, 0.9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.calls[i].first, i);
        EXPECT_NEAR(f.calls[i].second - start, at[i], 2 * f.kDt);
    }
    f.Hold(1.0);
    EXPECT_EQ(f.calls.size(), 3u);
    // The release also sets the index back, so the next press begins at 0.
    EXPECT_EQ(f.trigger->triggerIndex, 0);
}

TEST(UILongPressTrigger, ASecondFingerSilencesCallsWhileTheIndexKeepsRising) {
    PressFixture f;
    f.ui.Down(f.center(), 0);
    f.ui.Step(1, f.kDt);
    f.ui.Down({10, 10}, 1);
    // The second finger mutes the listener but not the schedule: two silent steps take the index
    // from 0 to 2.
    f.Hold(0.8);  // steps at 0.5 and 0.7 run silently
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.trigger->triggerIndex, 2);
    f.ui.Up({10, 10}, 1);
    // This passes the step at 0.9 s with one finger left. The listener hears index 2 first, so the
    // muted steps are neither repeated nor renumbered.
    f.Hold(0.2);
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].first, 2);
    f.ui.Up(f.center(), 0);
    f.ui.StepUntilIdle();
}

TEST(UILongPressTrigger, DeactivationRemovalAndAMissingScheduleStopTheChain) {
    {
        PressFixture f;
        f.ui.Down(f.center());
        // 38 frames, about 0.59 s, hold the step at 0.5 s and stop short of the one at 0.7 s.
        f.Hold(0.6);
        ASSERT_EQ(f.calls.size(), 1u);
        f.rect->sceneObject().SetActive(false);
        f.Hold(1.0);
        EXPECT_EQ(f.calls.size(), 1u);
        // Activating the object again must not resume the old press, although the finger is still
        // down.
        f.rect->sceneObject().SetActive(true);
        f.Hold(1.0);
        EXPECT_EQ(f.calls.size(), 1u);
    }
    {
        PressFixture f;
        f.ui.Down(f.center());
        f.Hold(0.3);
        // Removal in mid-press silences both the pending step and the release, and it clears the
        // schedule, so a later listener needs a new one.
        f.trigger->RemoveLongPressListener();
        f.Hold(1.0);
        f.ui.Up(f.center());
        f.Hold(0.1);
        EXPECT_TRUE(f.calls.empty());
        EXPECT_FALSE(f.trigger->triggerTime.has_value());
    }
    {
        PressFixture f;
        kivtest::LogCapture log;
        // With an empty schedule the press logs one error and starts no chain, but the release
        // still counts as a short press with index 0.
        f.trigger->SetTriggerTime({});
        f.ui.Down(f.center());
        f.Hold(1.0);
        EXPECT_TRUE(f.calls.empty());
        EXPECT_EQ(log.Count(engine::LogType::Error, "no press schedule"), 1);
        f.ui.Up(f.center());
        f.Hold(0.1);
        ASSERT_EQ(f.calls.size(), 1u);  // the release still reports
        EXPECT_EQ(f.calls[0].first, 0);
    }
}

TEST(UILongPressTrigger, ASecondDownRestartsTheOneChain) {
    PressFixture f;
    f.ui.Down(f.center());
    f.Hold(0.3);
    engine::PointerEventData e;
    f.trigger->OnPointerDown(e);  // restarts: the first step is 0.5 s from here
    // 19 + 25 frames are about 0.69 s after the first down, so a chain that had survived the
    // restart would have fired by now.
    f.Hold(0.4);
    EXPECT_TRUE(f.calls.empty());
    // 37 frames after the restart, about 0.58 s, hold just its first step; a second call would
    // mean two chains were running.
    f.Hold(0.2);
    ASSERT_EQ(f.calls.size(), 1u);
    f.ui.Up(f.center());
    f.ui.StepUntilIdle();
}

TEST(UIGlobalTouchTrigger, ReleasesReachTheGlobalListenerAndOutsideOnesTheOutsideListenerToo) {
    kivtest::UiScenario ui;
    auto* rect = ui.Rect("Panel", {200, 200});
    auto* trigger = UIGlobalTouchTrigger::Get(&rect->sceneObject());
    // The outside test needs this canvas, so it is set before the first tap.
    UIGlobalTouchTrigger::uiCanvas = ui.canvas;
    std::vector<std::string> calls;
    trigger->AddGlobalListener([&] { calls.push_back("global"); });
    trigger->AddIgnoreTargetListener([&] { calls.push_back("outside"); });
    EXPECT_TRUE(trigger->enabled());

    ui.Tap(ui.ScreenCenter(*rect));
    ui.StepUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"global"}));
    calls.clear();
    // The panel covers 540 to 740 across and 260 to 460 up, so (20, 20) is outside. Such a release
    // reaches the global listener first.
    ui.Tap({20, 20});
    ui.StepUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"global", "outside"}));

    trigger->RemoveGlobalListener();
    // One remaining listener keeps the component enabled; removing the last one disables it.
    EXPECT_TRUE(trigger->enabled());
    trigger->RemoveIgnoreTargetListener();
    EXPECT_FALSE(trigger->enabled());
    calls.clear();
    ui.Tap({20, 20});
    ui.StepUntilIdle();
    EXPECT_TRUE(calls.empty());
    // The canvas dies with the scenario, so the static pointer must not outlive this test.
    UIGlobalTouchTrigger::uiCanvas = nullptr;
}

TEST(UIGlobalTouchTrigger, WithoutACanvasTheOutsideTestIsSkippedWithAnErrorLine) {
    kivtest::UiScenario ui;
    kivtest::LogCapture log;
    auto* trigger = UIGlobalTouchTrigger::Get(&ui.Rect("Panel", {200, 200})->sceneObject());
    int global = 0, outside = 0;
    trigger->AddGlobalListener([&] { ++global; });
    trigger->AddIgnoreTargetListener([&] { ++outside; });
    // This tap is outside the panel, yet without a canvas just the global listener hears it, and
    // the skipped test logs a single error.
    ui.Tap({20, 20});
    ui.StepUntilIdle();
    EXPECT_EQ(global, 1);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "needs uiCanvas"), 1);
}
