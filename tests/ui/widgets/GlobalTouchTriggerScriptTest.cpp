// World gestures heard by a script: injected touch (and mouse) sequences, frame by frame, against
// a canvas with one user-interface element in the middle of the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "startup/GameDevice.h"
#include "startup/OSDef.h"
#include "support/ScriptTestSupport.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/GlobalTouchTrigger.h"

namespace {

using engine::InputEvent;
using Kind = engine::InputEvent::Kind;

// Leaves log, world, trigger and owner as globals, because later chunks and Play use them; rec and
// o are local and end with this chunk. Each entry carries the point that the listener received, so
// the joined log shows both order and positions.
const char* const kListeners = R"LUA(
log = {}
local function rec(name)
    return function(t, p) log[#log + 1] = name .. "(" .. p.x .. "," .. p.y .. ")" end
end
world = Engine.SceneObject.New("World")
trigger = Kiv.GlobalTouchTrigger.Get(world)
owner = {}
trigger:AddDownListener(rec("down"), owner)
trigger:AddDragBeginListener(rec("dragBegin"), owner)
trigger:AddDragListener(rec("drag"), owner)
trigger:AddDragEndListener(rec("dragEnd"), owner)
trigger:AddClickListener(rec("click"), owner)
trigger:AddUpListener(rec("up"), owner)
trigger:AddMultDragListener(function(t, apart) log[#log + 1] = "pinch:" .. tostring(apart) end, owner)
-- A button-sized element in the middle of the screen: 540..740 x 260..460.
local o = Engine.SceneObject.New("Panel")
o.transform:SetParent(canvas.transform, false)
o:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(200, 200)
o:AddComponent("Engine.UI.Image")
)LUA";

class GlobalTouchScript : public ::testing::Test {
protected:
    void SetUp() override {
        // RunOS and Stop are static and keep their values from one test to the next, so both are
        // set before anything runs. Android selects the touch path; the desktop test below
        // switches to the mouse.
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Kiv::GlobalTouchTrigger::Stop = false;
        ASSERT_EQ(ui.Run(kListeners), "");
        ui.Step();
    }
    void TearDown() override { Framework::OSDef::RunOS = Framework::OSDef::Android; }

    // Frames count from the moment the sequence is queued. The finger defaults to 0, so one-finger
    // sequences can leave it out.
    struct Touch {
        int frame;
        Kind kind;
        engine::Vector2 at;
        int finger = 0;
    };
    // Queues the sequence, runs it through, and returns what the listeners heard.
    std::string Play(const std::vector<Touch>& touches) {
        // The listeners look up the global log each time they are called, so replacing the table
        // is enough to start an empty record without registering them again.
        ui.Run("log = {}");
        int last = 0;
        for (const auto& t : touches) {
            ui.TouchAt(t.frame, t.kind, t.at, t.finger);
            // Takes the largest frame, so the touches need not be listed in time order.
            last = std::max(last, t.frame);
        }
        // Runs a few frames past the last event, so that its release and the callbacks that follow
        // are in the log before it is read. A sequence ending in frame 2 gets 5 steps.
        ui.Step(last + 3);
        return kivtest::ScriptText(ui.state(), "table.concat(log, ' ')");
    }
    kivtest::UiScriptScenario ui;
};

// Any movement starts a drag, and dragBegin reports where the finger went down, not where it moved
// to. A click depends on distance: 3 px still gives one, 40 px does not, and resting for 90 frames
// does not prevent it. At the end the order is dragEnd, click, up.
TEST_F(GlobalTouchScript, TouchSequencesBecomeGesturesInTheirOrder) {
    // In the first pinch the distance grows from 100 to 120 to 140, giving two entries, and the
    // frame where one finger moves alone adds none. Both fingers land in the same frame, so no
    // "down" is heard. In the last case the first finger lands alone and is reported; once the
    // second is on the panel there is no pinch, drag or click, only the "up" of the last finger.
    const struct {
        const char* what;
        std::vector<Touch> touches;
        const char* heard;
    } cases[] = {
        {"a tap that moves 3 px",
         {{0, Kind::TouchDown, {100, 100}}, {1, Kind::TouchMove, {103, 100}}, {2, Kind::TouchUp, {103, 100}}},
         "down(100,100) dragBegin(100,100) drag(103,100) dragEnd(103,100) click(103,100) up(103,100)"},
        {"a swipe",
         {{0, Kind::TouchDown, {100, 100}}, {1, Kind::TouchMove, {120, 100}}, {2, Kind::TouchMove, {140, 100}},
          {3, Kind::TouchUp, {140, 100}}},
         "down(100,100) dragBegin(100,100) drag(120,100) drag(140,100) dragEnd(140,100) up(140,100)"},
        {"a long rest", {{0, Kind::TouchDown, {100, 100}}, {90, Kind::TouchUp, {100, 100}}},
         "down(100,100) click(100,100) up(100,100)"},
        {"a touch that begins on the user interface",
         {{0, Kind::TouchDown, {640, 360}}, {1, Kind::TouchMove, {100, 100}}, {2, Kind::TouchUp, {100, 100}}}, ""},
        {"a drag over the user interface skips only those drags",
         {{0, Kind::TouchDown, {400, 360}}, {1, Kind::TouchMove, {600, 360}}, {2, Kind::TouchMove, {800, 360}},
          {3, Kind::TouchUp, {800, 360}}},
         "down(400,360) dragBegin(400,360) drag(800,360) dragEnd(800,360) up(800,360)"},
        {"two fingers moving apart, then only one moving",
         {{0, Kind::TouchDown, {100, 100}, 0}, {0, Kind::TouchDown, {200, 100}, 1}, {1, Kind::TouchMove, {90, 100}, 0},
          {1, Kind::TouchMove, {210, 100}, 1}, {2, Kind::TouchMove, {80, 100}, 0}, {2, Kind::TouchMove, {220, 100}, 1},
          {3, Kind::TouchMove, {70, 100}, 0}, {4, Kind::TouchUp, {70, 100}, 0}, {4, Kind::TouchUp, {220, 100}, 1}},
         "pinch:true pinch:true"},
        {"two fingers, one over the user interface: swallowed",
         {{0, Kind::TouchDown, {100, 100}, 0}, {1, Kind::TouchDown, {640, 360}, 1}, {2, Kind::TouchMove, {90, 100}, 0},
          {2, Kind::TouchMove, {650, 360}, 1}, {3, Kind::TouchUp, {640, 360}, 1}, {4, Kind::TouchUp, {90, 100}, 0}},
         "down(100,100) up(90,100)"},
    };
    // The cases run one after another in the same scenario with the same trigger, so state left
    // over from one gesture would show up in the next.
    for (const auto& c : cases) EXPECT_EQ(Play(c.touches), c.heard) << c.what;

    // While stopped nothing is polled; the script flag is the host's.
    EXPECT_EQ(ui.Run("Kiv.GlobalTouchTrigger.Stop = true"), "");
    EXPECT_TRUE(Kiv::GlobalTouchTrigger::Stop);
    EXPECT_EQ(Play({{0, Kind::TouchDown, {100, 100}}, {1, Kind::TouchUp, {100, 100}}}), "");
    // Must be put back before the next Play, which would otherwise hear nothing.
    Kiv::GlobalTouchTrigger::Stop = false;
    // Through the user interface when told so; without an argument the switch goes off again.
    EXPECT_EQ(ui.Run("trigger:SetIsIgnoreUIThrough(true)"), "");
    // The centre of the panel, where the table above expects silence, now gives a complete tap.
    EXPECT_EQ(Play({{0, Kind::TouchDown, {640, 360}}, {1, Kind::TouchUp, {640, 360}}}), "down(640,360) click(640,360) up(640,360)");
    EXPECT_EQ(ui.Run("trigger:SetIsIgnoreUIThrough()"), "");
    EXPECT_EQ(Play({{0, Kind::TouchDown, {640, 360}}, {1, Kind::TouchUp, {640, 360}}}), "");
}

TEST_F(GlobalTouchScript, ListenerFormsHostCallbacksAndTheDestroyReport) {
    auto* trigger = engine::SceneObject::Find("World")->GetComponent<Kiv::GlobalTouchTrigger>();
    ASSERT_NE(trigger, nullptr);
    int hostClicks = 0;
    // The host callback writes to the script's log, so its place among the script listeners can be
    // checked. It captures locals by reference and must not be called after this test ends.
    trigger->AddClickListener([&] {
        ++hostClicks;
        ui.Run("log[#log + 1] = 'host'");
    });
    // Without an owner the listener receives nil as its first argument. It also takes the place of
    // the click listener from kListeners, as no "click(...)" entry follows. The script function is
    // heard before the host callback, although the host callback was added first.
    ASSERT_EQ(ui.Run("trigger:AddClickListener(function(t, p) log[#log + 1] = tostring(t) .. '@' .. p.x end)"), "");
    EXPECT_EQ(Play({{0, Kind::TouchDown, {100, 100}}, {1, Kind::TouchUp, {100, 100}}}), "down(100,100) nil@100 host up(100,100)");
    // Clears the listeners of all gestures: down and up fall silent as well as click.
    EXPECT_EQ(ui.Run("trigger:RemoveTouchListener()"), "");
    EXPECT_EQ(Play({{0, Kind::TouchDown, {100, 100}}, {1, Kind::TouchUp, {100, 100}}}), "");
    EXPECT_EQ(hostClicks, 1) << "the host callback went with the script listeners";
    // Run returns the script error as text. A surplus argument is refused by the binding, with the
    // full method name in the message.
    EXPECT_NE(ui.Run("trigger:AddUpListener(print, {}, 3)").find("invalid arguments to method: Kiv.GlobalTouchTrigger.AddUpListener"),
              std::string::npos);

    // Destroyed with only host callbacks: no report; with a script function: one line.
    kivtest::LogCapture log;
    // A static flag, on only around the two destructions so that it does not carry over into other
    // tests.
    Framework::GameDevice::isRunning = true;
    trigger->AddDownListener([] {});
    // Only the component is destroyed, so the world object stays and Get(world) below adds a new
    // trigger to it. The trigger pointer must not be used after this line.
    engine::Object::DestroyImmediate(trigger);
    EXPECT_EQ(log.Count(engine::LogType::Error, "GlobalTouchTrigger"), 0);
    ASSERT_EQ(ui.Run("local t = Kiv.GlobalTouchTrigger.Get(world) t:AddUpListener(function() end) t:AddDownListener(function() end)"), "");
    engine::Object::DestroyImmediate(engine::SceneObject::Find("World")->GetComponent<Kiv::GlobalTouchTrigger>());
    Framework::GameDevice::isRunning = false;
    // Two script listeners were registered but one line is logged, so the report is made per
    // trigger and not per listener.
    EXPECT_EQ(log.Count(engine::LogType::Error, "GlobalTouchTrigger"), 1);
}

TEST_F(GlobalTouchScript, TheDesktopPathUsesTheMouseAndControlForAPinch) {
    Framework::OSDef::RunOS = Framework::OSDef::Win32;
    ui.Run("log = {}");
    // Frames are relative to the next one to run, so after each Step a new sequence can again be
    // written from 0.
    const auto mouse = [&](int frame, Kind kind, engine::Vector2 at) {
        engine::InputEvent e;
        e.kind = kind;
        e.id = 0;
        e.position = at;
        engine::InputInjector::Queue(engine::InputInjector::NextFrame() + frame, e);
    };
    mouse(0, Kind::MouseMove, {100, 100});
    // The 10 px move that follows ends without a click, unlike the 3 px touch above.
    mouse(1, Kind::MouseDown, {100, 100});
    mouse(2, Kind::MouseMove, {110, 100});
    mouse(3, Kind::MouseUp, {110, 100});
    ui.Step(6);
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "table.concat(log, ' ')"),
              "down(100,100) dragBegin(100,100) drag(110,100) dragEnd(110,100) up(110,100)");

    // Control held with the button: the mouse moving up and right reads as fingers apart.
    ui.Run("log = {}");
    engine::InputInjector::Key(engine::KeyCode::LeftControl, true);
    mouse(0, Kind::MouseDown, {110, 100});
    // From (110,100) to (130,120) is up and right, so apart is true; the next move, to (120,110),
    // goes back down and left and gives false.
    mouse(1, Kind::MouseMove, {130, 120});
    mouse(2, Kind::MouseMove, {120, 110});
    mouse(3, Kind::MouseMove, {100, 90});
    mouse(4, Kind::MouseUp, {100, 90});
    ui.Step(7);
    engine::InputInjector::Key(engine::KeyCode::LeftControl, false);
    ui.Step();
    // "pinch:true " is 11 characters and "pinch:false " 12, so 23 covers the first two entries.
    // The joined text has no space at its end, so the last one compared also shows that a third
    // entry follows.
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "table.concat(log, ' ')").substr(0, 23), "pinch:true pinch:false ");
}

}  // namespace
