// A tutorial step from a script: the mask highlights a button, a tap in the hole presses it and a
// tap outside only reports; a world target's drag reaches the world gestures at its projected
// point; two fingers and handlers on the target's parent get nothing.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "startup/OSDef.h"
#include "support/ScriptTestSupport.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"

namespace {

using Kind = engine::InputEvent::Kind;

TEST(GuideHighlightMaskScript, ATutorialStepPassesTapsInTheHoleToItsTarget) {
    kivtest::UiScriptScenario ui;
    Framework::OSDef::RunOS = Framework::OSDef::Android;
    // An orthographic camera that maps canvas units one to one, tagged as the world camera too.
    auto* cameraObject = engine::SceneObject::Create("uiCamera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({640, 360, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(360);
    ASSERT_EQ(ui.Run(kHelpers), "");
    ASSERT_EQ(ui.Run(R"LUA(
heard = {}
local buttonObject = ui("Claim", Vector2.New(200, 80), Vector2.New(200, 100))
local button = buttonObject:AddComponent("Engine.UI.Button")
button.onClick:AddListener(function() heard[#heard + 1] = "claimed" end)
local maskObject = ui("Mask", Vector2.New(1280, 720))
mask = maskObject:AddComponent("Kiv.GuideHighlightMask")
local cam = Engine.SceneObject.Find("uiCamera"):GetComponent("Engine.Camera")
mask.uiCamera = cam
mask.mainCamera = cam
mask.mainCV = canvas:GetComponent("Engine.Canvas")
mask:InitPointerLuaFunction(function(t, inside) heard[#heard + 1] = t.step .. ":" .. tostring(inside) end, {step = "s1"})
mask:SetArrow(buttonObject.transform, Vector2.zero, Vector2.zero, nil)
expect(mask.size.x == 200 and mask.size.y == 80, "the hole fits the button")
Step()
Engine.TestInput.Tap(Vector2.New(840, 460))   -- the button's centre, in the hole
StepUntilIdle()
Engine.TestInput.Tap(Vector2.New(100, 100))   -- elsewhere
StepUntilIdle()
expect(table.concat(heard, " ") == "s1:true claimed s1:false", "taps: " .. table.concat(heard, " "))

-- A world target: drags in the hole reach the world gestures at the target's projected point.
heard = {}
local chest = Engine.SceneObject.New("Chest")
chest.transform.position = Vector3.New(300, 200, 0)
local world = Kiv.GlobalTouchTrigger.Get(Engine.SceneObject.New("World"))
local function round(v) return math.floor(v + 0.5) end
local function rec(name) return function(t, p) heard[#heard + 1] = name .. "(" .. round(p.x) .. "," .. round(p.y) .. ")" end end
world:AddDragBeginListener(rec("begin"))
world:AddDragListener(rec("drag"))
world:AddDragEndListener(rec("end"))
mask:SetArrow(chest.transform, Vector2.zero, Vector2.zero, world)
Engine.TestInput.Drag(Vector2.New(285, 190), Vector2.New(315, 210), 3)
StepUntilIdle()
expect(heard[1] == "begin(300,200)" and heard[#heard] == "end(300,200)", "world drag: " .. table.concat(heard, " "))
for i = 2, #heard - 1 do
    expect(heard[i] == "drag(300,200)" or heard[i] == "s1:true", "drag at the target: " .. heard[i])
end

-- A label inside the button as the target: the click is run on the label only, so nothing.
heard = {}
local label = Engine.SceneObject.New("Label")
label.transform:SetParent(buttonObject.transform, false)
label:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(200, 80)
mask:SetArrow(label.transform, Vector2.zero, Vector2.zero, nil)
Engine.TestInput.Tap(Vector2.New(840, 460))
StepUntilIdle()
expect(table.concat(heard, " ") == "s1:true", "the parent's handler hears nothing: " .. table.concat(heard, " "))
)LUA"),
              "");
    // Two fingers on the screen: a click does nothing, not even the listener.
    ASSERT_EQ(ui.Run("heard = {}"), "");
    ui.TouchAt(0, Kind::TouchDown, {840, 460}, 0);
    ui.TouchAt(0, Kind::TouchDown, {100, 600}, 1);
    ui.TouchAt(2, Kind::TouchUp, {840, 460}, 0);
    ui.TouchAt(2, Kind::TouchUp, {100, 600}, 1);
    ui.Step(7);
    EXPECT_EQ(kivtest::ScriptText(ui.state(), "#heard"), "0") << kivtest::ScriptText(ui.state(), "table.concat(heard, ' ')");
}

}  // namespace
