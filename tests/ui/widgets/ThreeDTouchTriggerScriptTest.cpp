// A firm press heard by a script: once per press, again after a lift, never over the user
// interface when told so, and nothing on a device without pressure.
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/Input.h"
#include "support/ScriptTestSupport.h"
#include "support/UiScriptScenario.h"

namespace {

using Kind = engine::InputEvent::Kind;

TEST(ThreeDTouchTriggerScript, APressFiresOncePerPressAtItsThreshold) {
    kivtest::UiScriptScenario ui;
    kivtest::LogCapture log;
    engine::Input::SetTouchPressureSupported(true);
    ASSERT_EQ(ui.Run(R"LUA(
fired = 0
local o = Engine.SceneObject.New("Pad")
o.transform:SetParent(canvas.transform, false)
o:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(200, 200)
o:AddComponent("Engine.UI.Image")
press = Kiv.ThreeDTouchTrigger.Get(Engine.SceneObject.New("World"))
press:AddPressOnceListener(function(t) fired = fired + t.step end, {step = 1})
)LUA"),
              "");
    const auto touch = [&](int frame, Kind kind, engine::Vector2 at, float pressure) {
        engine::InputEvent e;
        e.kind = kind;
        e.position = at;
        e.pressure = pressure;
        engine::InputInjector::Queue(engine::InputInjector::NextFrame() + frame, e);
    };
    // Rising to 4, pressing harder, lifting, pressing to 4 again.
    touch(0, Kind::TouchDown, {100, 100}, 1);
    touch(1, Kind::TouchMove, {100, 101}, 4);
    touch(2, Kind::TouchMove, {100, 102}, 6);
    touch(3, Kind::TouchUp, {100, 102}, 6);
    touch(5, Kind::TouchDown, {100, 100}, 4);
    touch(6, Kind::TouchUp, {100, 100}, 0);
    ui.Step(9);
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "fired"), "2");
    EXPECT_EQ(log.Count(engine::LogType::Log, "3DTouch Pressure4"), 3);
    EXPECT_EQ(log.Count(engine::LogType::Log, "3DTouch 触发回调函数;"), 2);
    EXPECT_EQ(log.Count(engine::LogType::Log, "3DTouch 手指离开屏幕或者被系统中断"), 2);

    // Over the user interface with the guard on: nothing, not even the pressure line.
    ASSERT_EQ(ui.Run("press:SetIsIgnoreUIThrough(false) fired = 0"), "");
    const int lines = log.Count(engine::LogType::Log, "3DTouch Pressure");
    touch(0, Kind::TouchDown, {640, 360}, 5);
    touch(1, Kind::TouchUp, {640, 360}, 5);
    ui.Step(3);
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "fired"), "0");
    EXPECT_EQ(log.Count(engine::LogType::Log, "3DTouch Pressure"), lines);
    // Defaults come back without arguments; without pressure support nothing happens.
    ASSERT_EQ(ui.Run("press:SetIsIgnoreUIThrough() press:SetPreesureMax(9) press:SetPreesureMax()"), "");
    engine::Input::SetTouchPressureSupported(false);
    touch(0, Kind::TouchDown, {100, 100}, 5);
    touch(1, Kind::TouchUp, {100, 100}, 5);
    ui.Step(3);
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "fired"), "0");
    engine::Input::SetTouchPressureSupported(true);
    touch(0, Kind::TouchDown, {100, 100}, 4);
    touch(1, Kind::TouchUp, {100, 100}, 4);
    ui.Step(3);
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "fired"), "1") << "over the interface again, at the default 4";
    engine::Input::SetTouchPressureSupported(false);
    EXPECT_EQ(ui.Run("assert(Kiv.ThreeDTouchTrigger.Get(nil) == nil)"), "");
}

}  // namespace
