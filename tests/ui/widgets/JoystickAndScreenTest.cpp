// The virtual joystick over the event system, the touch area that shows it, and the screen
// adapters on screens of several shapes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GeometryUtil.h"
#include "engine/ui/CanvasScaler.h"
#include "support/UiScenario.h"
#include "ui/widgets/ScreenAdapters.h"
#include "ui/widgets/VirtualJoystick.h"

namespace {

using engine::Vector2;

// A joystick of the background size at the canvas's centre (screen 640, 360), started.
struct Joystick {
    // The knob is made as a child of the background before the component is added, and one frame
    // is stepped so the joystick has started by the time a test calls it.
    Joystick(kivtest::UiScenario& ui, Vector2 size, engine::Transform* parent = nullptr) {
        background = ui.Image("joystickbackground", size, {}, parent);
        knob = ui.Image("knob", {40, 40}, {}, background);
        joystick = ui.Add<VirtualJoystick>(background);
        ui.Step();
    }
    engine::RectTransform* background;
    engine::RectTransform* knob;
    VirtualJoystick* joystick;
};

TEST(VirtualJoystick, DragsGiveADirectionAStrengthAndAKnobPosition) {
    // Each axis is divided by half the background's size on that axis, and a result longer than 1
    // is cut to 1. On the 300 x 150 background a drag to (150, 75) gives (1, 1), length 1.414, so
    // the strength is 1 and the direction (0.7071, 0.7071). The knob moves by direction times
    // strength times a third of the size: 0.7071 * 100 = 70.711 across and 0.7071 * 50 = 35.355
    // up.
    const struct {
        Vector2 size, local, direction;
        float strength;
        Vector2 knob;
    } cases[] = {
        {{200, 200}, {50, 0}, {1, 0}, 0.5f, {33.333f, 0}},
        {{200, 200}, {300, 0}, {1, 0}, 1.0f, {66.667f, 0}},
        {{300, 150}, {150, 75}, {0.70711f, 0.70711f}, 1.0f, {70.711f, 35.355f}},
        {{200, 200}, {0, 0}, {0, 0}, 0.0f, {0, 0}},
    };
    for (const auto& c : cases) {
        kivtest::UiScenario ui;
        Joystick j(ui, c.size);
        engine::PointerEventData e;
        // Offsets in the table are relative to the background's centre, so the screen centre is
        // added to get a pointer position.
        e.SetPosition({640 + c.local.x, 360 + c.local.y});
        j.joystick->OnDrag(e);
        const auto v = j.joystick->GetVector();
        const std::string what = "drag to " + std::to_string(c.local.x) + ", " + std::to_string(c.local.y);
        EXPECT_NEAR(v.x, c.direction.x, 1e-4) << what;
        EXPECT_NEAR(v.y, c.direction.y, 1e-4) << what;
        // The vector carries its strength apart from x and y: a half-way drag has x = 1 and
        // magnitude 0.5, not x = 0.5.
        EXPECT_NEAR(v.magnitude, c.strength, 1e-4) << what;
        // The looser tolerance covers expected knob positions written with three decimals.
        EXPECT_NEAR(j.knob->anchoredPosition().x, c.knob.x, 1e-2) << what;
        EXPECT_NEAR(j.knob->anchoredPosition().y, c.knob.y, 1e-2) << what;
    }
}

TEST(VirtualJoystick, TouchesThroughTheEventSystemReportDownAndUpAndRestOnRelease) {
    kivtest::UiScenario ui;
    Joystick j(ui, {200, 200});
    std::vector<std::string> calls;
    j.joystick->AddDownListener([&] { calls.push_back("down"); });
    j.joystick->AddUpListener([&] { calls.push_back("up"); });
    ui.Down({640, 360});
    ui.Step(2);
    EXPECT_EQ(j.joystick->GetVector().magnitude, 0) << "a press alone leaves the joystick at rest";
    // 50 pixels right of the centre is half of the 100 pixel half-width, hence the strength 0.5
    // below.
    ui.Move({690, 360});
    ui.Step(2);
    EXPECT_NEAR(j.joystick->GetVector().magnitude, 0.5, 1e-4);
    ui.Up({690, 360});
    ui.StepUntilIdle();
    const auto v = j.joystick->GetVector();
    // Exact comparison is right here: the release sets the rest values rather than scaling down
    // the last drag.
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.magnitude, 0);
    EXPECT_EQ(j.knob->anchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up"}));
}

// A background without a size: drags change nothing. Without a knob: nothing at all.
TEST(VirtualJoystick, ASizelessBackgroundOrAMissingKnobChangesNothing) {
    kivtest::UiScenario flat;
    // One zero axis is enough: the height is 200 and the pointer lies off centre at (700, 400),
    // yet the vector stays at rest.
    Joystick zero(flat, {0, 200});
    engine::PointerEventData e;
    e.SetPosition({700, 400});
    zero.joystick->OnDrag(e);
    EXPECT_EQ(zero.joystick->GetVector().magnitude, 0);
    // With this knob gone and no child under the "bare" image, the second joystick starts in a
    // scene without a knob.
    engine::Object::DestroyImmediate(&zero.knob->sceneObject());
    auto* bare = flat.Add<VirtualJoystick>(flat.Image("bare", {100, 100}));
    flat.Step();
    int heard = 0;
    bare->AddDownListener([&] { ++heard; });
    bare->OnPointerDown(e);
    bare->OnDrag(e);
    // The missing knob silences the down listener too, not just the drag.
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(bare->GetVector().magnitude, 0);
}

TEST(ClickToShowJoystick, APressShowsTheJoystickThereAndTheReleaseHidesIt) {
    kivtest::UiScenario ui;
    auto* area = ui.Image("area", {1000, 600});
    ui.Add<ClickToShowJoystick>(area);
    // The joystick is a child of the touch area, which already has its component when the joystick
    // is made.
    Joystick j(ui, {200, 200}, area);
    ui.Step();
    EXPECT_FALSE(j.background->sceneObject().activeSelf()) << "hidden one frame after the area starts";
    ui.Down({340, 260});
    ui.Step(2);
    EXPECT_TRUE(j.background->sceneObject().activeSelf());
    // The anchored position is the press relative to the area's centre: 340 - 640 = -300 and 260 -
    // 360 = -100.
    EXPECT_EQ(j.background->anchoredPosition(), Vector2(-300, -100));
    ui.Move({440, 260});
    ui.Step(2);
    // The drag is measured from where the joystick now stands: 100 pixels right of the press is
    // the whole half-width, so x is 1. Measured from the canvas's centre, the pointer would be to
    // the left and x negative.
    EXPECT_NEAR(j.joystick->GetVector().x, 1, 1e-4);
    ui.Up({440, 260});
    ui.StepUntilIdle();
    EXPECT_FALSE(j.background->sceneObject().activeSelf());
    EXPECT_EQ(j.joystick->GetVector().magnitude, 0);
}

TEST(ScreenAdapters, WideScreensInsetPanelsWidenBackgroundsAndPickTheScalersMatch) {
    // The width to height ratios are about 2.17, 2.02 and 1.78; the middle row keeps a screen only
    // a little wider than 2 to 1 on the adapted side.
    const struct {
        int width, height;
        bool adapted;
    } screens[] = {{2340, 1080, true}, {2180, 1080, true}, {1920, 1080, false}};
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        kivtest::UiScenario ui(s.width, s.height);
        // This state is shared by the adapters, so it is reset for each screen before any of them
        // is added.
        Kiv::BgImgAdapter::ResetForTesting();
        auto* root = ui.Rect("UIROOT", {2000, 1000});
        auto* popup = ui.Rect("POPUP", {2000, 1000}, {}, root);
        // Stretched anchors make the offsets insets from the root's edges, so the layer is 2000 -
        // 2 * 80 = 1840 wide.
        popup->SetAnchorMin({0, 0});
        popup->SetAnchorMax({1, 1});
        popup->SetOffsetMin({80, 0});  // the pop-up layer already inset
        popup->SetOffsetMax({-80, 0});
        auto* panel = ui.Rect("panel", {400, 300}, {}, root);
        auto* other = ui.Rect("other", {400, 300}, {}, popup);
        auto* background = ui.Rect("background", {1000, 500}, {}, popup);
        ui.Add<Kiv::AutoAdapterFringeDevice>(panel);
        ui.Add<Kiv::AutoAdapterFringeDevice>(other);
        ui.Add<Kiv::BgImgAdapter>(background);
        ui.Step();
        if (s.adapted) {
            EXPECT_EQ(panel->offsetMin().x, 80);
            EXPECT_EQ(panel->offsetMax().x, -80);
            // Under the inset layer the offsets have the opposite sign: they reach 80 past each
            // side of the parent and so cancel its inset. The panel under the root gets the inset
            // itself.
            EXPECT_EQ(other->offsetMin().x, -80);
            EXPECT_EQ(other->offsetMax().x, 80);
            // The background grows by the inset on both sides: 1000 + 2 * 80.
            EXPECT_FLOAT_EQ(Framework::GeometryUtil::GetWidth(*background), 1160);
        } else {
            // An untouched panel 400 wide around a central anchor has offsets of -200 and 200.
            EXPECT_EQ(panel->offsetMin().x, -200);
            EXPECT_EQ(other->offsetMax().x, 200);
            EXPECT_FLOAT_EQ(Framework::GeometryUtil::GetWidth(*background), 1000);
        }
    }
    // The scaler matches height on a rectangle wider than its reference, width otherwise.
    for (const auto& [size, match] : {std::pair<Vector2, float>{{2340, 1080}, 1.0f}, {{1920, 1080}, 0.0f}}) {
        kivtest::UiScenario ui;
        auto* rect = ui.Rect("scaled", size);
        auto* scaler = ui.Add<engine::CanvasScaler>(rect);
        scaler->SetReferenceResolution({1920, 1080});
        // The starting value 0.5 is neither of the expected results, so a scaler left alone would
        // fail the check.
        scaler->SetMatchWidthOrHeight(0.5f);
        ui.Add<Kiv::AutoScreenScaler>(rect);
        // No frame is stepped after the adapter is added, so the match must be set while adding
        // it. A rectangle with exactly the reference ratio counts as not wider and gets 0.
        EXPECT_EQ(scaler->matchWidthOrHeight(), match);
    }
}

}  // namespace
