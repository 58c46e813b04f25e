// The multi-click trigger beside the single-touch click trigger on one object: it takes events
// whatever the number of fingers, keeps the click interval, and reports listeners left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "startup/GameDevice.h"
#include "support/UiScenario.h"
#include "ui/widgets/MultiClickTrigger.h"
#include "ui/widgets/UIClickTrigger.h"

using Framework::UIClickTrigger;
using Kiv::MultiClickTrigger;

namespace {

// A 200 x 100 image at the screen's centre carrying both triggers; every accepted event is noted
// as "<trigger>:<kind>".
struct BothTriggers {
    kivtest::UiScenario ui;
    engine::RectTransform* rect = ui.Image("Ok", {200, 100});
    MultiClickTrigger* multi = MultiClickTrigger::Get(&rect->sceneObject());
    UIClickTrigger* single = UIClickTrigger::Get(&rect->sceneObject());
    std::vector<std::string> calls;
    engine::PointerEventData event;

    BothTriggers() {
        Listen(*multi, "multi");
        Listen(*single, "single");
    }
    ~BothTriggers() {
        for (Framework::trigger::ClickSlots* t : {static_cast<Framework::trigger::ClickSlots*>(multi),
                                                  static_cast<Framework::trigger::ClickSlots*>(single)}) {
            t->RemoveClickListener();
            t->RemoveClickDownListener();
            t->RemoveClickUpListener();
        }
    }
    void Listen(Framework::trigger::ClickSlots& t, std::string who) {
        const auto note = [this, who](const char* kind) {
            return [this, who, kind](engine::PointerEventData&, const lunex::Value&) { calls.push_back(who + ":" + kind); };
        };
        t.AddClickListener(note("click"));
        t.AddClickDownListener(note("down"));
        t.AddClickUpListener(note("up"));
    }
    engine::Vector2 center() const { return ui.ScreenCenter(*rect); }
};

}  // namespace

TEST(MultiClickTrigger, ATapWithASecondFingerDownReachesItButNotTheSingleTouchTrigger) {
    BothTriggers f;
    f.ui.Down({10, 10}, 1);  // a second finger rests outside the object
    f.ui.Step(2);
    f.ui.Tap(f.center(), 0);
    f.ui.Step(4);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"multi:down", "multi:up", "multi:click"}));
    f.ui.Up({10, 10}, 1);
    f.ui.StepUntilIdle();
}

TEST(MultiClickTrigger, TheIntervalDropsSameFrameClicksAndAnUpWhoseDownWasHeldBack) {
    BothTriggers f;
    f.single->SetClickInterval(1000);  // out of the way
    f.ui.Step(3);
    f.multi->OnPointerClick(f.event);
    f.multi->OnPointerClick(f.event);  // same frame: the clock equals the last click
    EXPECT_EQ(f.calls, (std::vector<std::string>{"multi:click"}));

    f.multi->SetClickInterval(0.5f);
    f.ui.Step(3);
    f.multi->OnPointerDown(f.event);  // inside the interval: held back
    f.ui.Step(60);
    f.multi->OnPointerUp(f.event);  // past it, but no accepted down
    EXPECT_EQ(f.calls.size(), 1u);
    EXPECT_FALSE(f.multi->isClickDown());

    f.multi->OnPointerDown(f.event);
    f.multi->OnPointerUp(f.event);
    f.multi->OnPointerUp(f.event);  // the down was used up
    EXPECT_EQ(f.calls, (std::vector<std::string>{"multi:click", "multi:down", "multi:up"}));
}

TEST(MultiClickTrigger, DestructionReportsEverySlotStillHeldHostOnlyOnesIncluded) {
    kivtest::UiScenario ui;
    kivtest::LogCapture log;
    auto* t = MultiClickTrigger::Get(&ui.Rect("A", {10, 10})->sceneObject());
    t->AddClickListener([](engine::PointerEventData&, const lunex::Value&) {});
    t->AddClickDownListener([](engine::PointerEventData&, const lunex::Value&) {});
    Framework::GameDevice::isRunning = true;
    engine::Object::DestroyImmediate(&t->sceneObject());
    Framework::GameDevice::isRunning = false;
    EXPECT_EQ(log.Count(engine::LogType::Error, "MultiClickTrigger.click    Canvas/A    Need lua Exec Unbind"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "MultiClickTrigger.clickDown    Canvas/A    Need lua Exec Unbind"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    EXPECT_EQ(MultiClickTrigger::Get(nullptr), nullptr);
}
