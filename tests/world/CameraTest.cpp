// The camera shaker on a manual clock with queued random values, the follow rigs' poses and
// glides, the scene companions, and the curved world's surface and components.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/Random.h"
#include "engine/SceneDescription.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "world/CameraFollow.h"
#include "world/CameraFollowWrap.h"
#include "world/CameraShake.h"
#include "world/CurveSurface.h"
#include "world/CurveSurfaceWrap.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using Framework::CameraCurveFollow;
using Framework::CameraMmoFollow;
using Framework::CameraShake;
using Framework::ShakeMode;

// Checks camera shake, follow rigs, their scene companions and the curved ground on a clock that
// moves only when a test steps a frame. A rig takes its goal through toArg(); ApplyDirectly()
// jumps there at once, while plain frames let curArg() glide toward it. The curved-world
// components read the shared CurveSurface, so a test sets the curve, camera pitch and focus there
// before it steps the frame that turns them. Vectors are compared component by component within a
// tolerance, since nearly all of them come from trigonometry.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what = {}, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Random values, the curved ground, the surface and the sprites' pitch offset are static and
// outlive a test, so each test begins by putting them back. A test may therefore leave the surface
// or the offset set.
class World : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Random::ResetForTesting();
        AutoOnCurveGround::ResetForTesting();
        CurveSurface::Instance().ClearCurveInfo();
        KeepRotationWithFocus::pitchOffset = 0.0f;
    }
    void TearDown() override {
        engine::Random::ResetForTesting();
        AutoOnCurveGround::ResetForTesting();
        EngineTest::TearDown();
    }
    // A camera object, a child camera below it and a rig of type R on it.
    template <class R>
    R* Rig() {
        // The rig goes on last, when its own camera and the one below it already exist.
        // childCamera always refers to the latest rig's child, so a second call replaces it.
        SceneObject* cam = SceneObject::Create("MainCamera");
        cam->AddComponent<engine::Camera>();
        SceneObject* child = SceneObject::Create("UiCamera");
        child->transform().SetParent(&cam->transform());
        childCamera = child->AddComponent<engine::Camera>();
        return cam->AddComponent<R>();
    }
    engine::Camera* childCamera = nullptr;
};

// --- shake ----------------------------------------------------------------------------------

TEST_F(World, ShakeSwingsByModeAndDecaysPerFrame) {
    SceneObject* cam = SceneObject::Create("cam");
    cam->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));  // right = -z, up = +y
    const Vector3 right = cam->transform().right();
    const Vector3 up = cam->transform().up();
    struct Case {
        ShakeMode mode;
        std::vector<float> draws;  // random values: sign X, then sign Y (or the sphere's point)
        std::vector<Vector3> offsets;
    };
    // A draw of 0.5 or more gives a plus sign in these cases: 0.7 starts the horizontal shake
    // along right, 0.1 starts the vertical one downward, and the screen's 0.2 and 0.5 give minus
    // right plus up. Each step then flips the direction and keeps 90 % of the strength: 2, 1.8,
    // 1.62. The sphere does not flip but draws a new point each step: 0.75 maps to 0.5, times 2 is
    // 1; 0.25 maps to -0.5, times 1.8 is -0.9.
    const std::vector<Case> cases = {
        {ShakeMode::Horizonal, {0.7f, 0.1f}, {right * 2.0f, right * -1.8f, right * 1.62f}},
        {ShakeMode::Vertical, {0.7f, 0.1f}, {up * -2.0f, up * 1.8f, up * -1.62f}},
        {ShakeMode::Screen, {0.2f, 0.5f}, {(up - right) * 2.0f, (right - up) * 1.8f, (up - right) * 1.62f}},
        // The sphere builds its point from three draws in [-1, 1].
        {ShakeMode::Sphere, {0.75f, 0.5f, 0.5f, 0.5f, 0.25f, 0.5f}, {Vector3{1, 0, 0}, Vector3{0, -1.8f * 0.5f, 0}}},
    };
    for (const Case& c : cases) {
        CameraShake shake;
        shake.SetCameraTransform(&cam->transform());
        // Queued before the shake begins, in the order in which they are consumed; a wrong order
        // would swap the X and Y signs.
        for (float v : c.draws) engine::Random::QueueValuesForTesting({v});
        shake.Shake(1.0f, 2.0f, c.mode, 0.1f);
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            // The shaker is no component here, so the frame only moves the clock and the step is
            // made by hand.
            Frame(0.02);
            shake.StepOffset();
            ExpectNear(shake.offset(), c.offsets[i], "mode " + std::to_string(static_cast<int>(c.mode)) + " step " + std::to_string(i));
        }
        // Drops draws that a case did not use, such as the sign of the other axis, before they
        // shift the next case's values.
        engine::Random::ResetForTesting();
    }
}

TEST_F(World, ShakeLifecycle) {
    SceneObject* cam = SceneObject::Create("cam");
    CameraShake shake;
    shake.SetCameraTransform(&cam->transform());
    // At or below 0.05 the magnitude holds; a rate of 0 keeps it.
    for (auto [magnitude, rate, after] : {std::tuple{0.05f, 0.1f, 0.05f}, std::tuple{1.0f, 0.0f, 1.0f}}) {
        // Five steps of 0.02 s stay well inside the 1 s duration, so only the decay rule can
        // change the magnitude. With 0.05 and a rate of 0.1 a further decay would show as less
        // than 0.05.
        shake.Shake(1.0f, magnitude, ShakeMode::Horizonal, rate);
        for (int i = 0; i < 5; ++i) {
            Frame(0.02);
            shake.StepOffset();
        }
        EXPECT_FLOAT_EQ(shake.magnitude(), after);
    }
    // Clear mid-shake: the next step is still and nothing is shaking.
    shake.Clear();
    EXPECT_FALSE(shake.isShaking());
    Frame(0.02);
    shake.StepOffset();
    EXPECT_EQ(shake.offset(), Vector3{});
    // Running out: the last shaking step sets the done flag, the next one gives zero and clears it.
    shake.Shake(0.03f, 1.0f, ShakeMode::Horizonal);
    Frame(0.02);
    shake.StepOffset();
    EXPECT_FALSE(shake.justDone());
    Frame(0.02);
    shake.StepOffset();
    EXPECT_TRUE(shake.justDone());
    EXPECT_TRUE(shake.isShaking());
    EXPECT_NE(shake.offset(), Vector3{});
    Frame(0.02);
    shake.StepOffset();
    EXPECT_FALSE(shake.isShaking());
    EXPECT_EQ(shake.offset(), Vector3{});

    // A directional shake needs a live camera transform; the sphere does not.
    CameraShake loose;
    // This shaker has never been given a transform. The sphere's point needs no camera axes, so it
    // works regardless.
    loose.Shake(1.0f, 1.0f, ShakeMode::Sphere);
    EXPECT_NO_THROW(loose.StepOffset());
    // Starting the shake is accepted; the missing transform is noticed only in the step that needs
    // its axes.
    loose.Shake(1.0f, 1.0f, ShakeMode::Vertical);
    EXPECT_THROW(loose.StepOffset(), std::logic_error);
    loose.SetCameraTransform(&cam->transform());
    // The transform dies with its object. The step must notice that and throw instead of reading a
    // dead transform.
    engine::Object::DestroyImmediate(cam);
    EXPECT_THROW(loose.StepOffset(), std::logic_error);
}

// --- rigs -----------------------------------------------------------------------------------

TEST_F(World, MmoRigJumpsToItsTarget) {
    auto* rig = Rig<CameraMmoFollow>();
    Frame();
    struct Case {
        float yaw, pitch, dist;
        Vector3 pos, forward;
    };
    // Pitch is measured from straight up: 90 is level with the focus and 0 right above it. The
    // camera stands at the focus minus its forward direction times the distance, so yaw 90 looks
    // along +x from (-10, 0, 0).
    const Case cases[] = {
        {0, 90, 10, {0, 0, -10}, {0, 0, 1}},
        {90, 90, 10, {-10, 0, 0}, {1, 0, 0}},
        {0, 0, 10, {0, 10, 0}, {0, -1, 0}},   // straight down, world +z as up
        {0, 0, 0, {0, 0, 0}, {0, 0, 1}},      // at the focus, identity
    };
    for (const Case& c : cases) {
        auto& to = *rig->toArg();
        to.yawAngle = c.yaw;
        to.pitchAngle = c.pitch;
        to.dist = c.dist;
        to.fov = 40;
        rig->ApplyDirectly();
        ExpectNear(rig->transform().position(), c.pos, "pos");
        ExpectNear(rig->transform().forward(), c.forward, "forward");
    }
    // Still the last case, with distance 0: there is no direction to look in, and the identity
    // rotation keeps world up as up.
    ExpectNear(rig->transform().rotation() * Vector3::Up(), {0, 1, 0});
    EXPECT_FLOAT_EQ(rig->GetComponent<engine::Camera>()->fieldOfView(), 40.0f);
    // The rig passes its field of view on to the camera below it, not just to its own.
    EXPECT_FLOAT_EQ(childCamera->fieldOfView(), 40.0f);

    // Looking along -y, world up is parallel to the view and cannot fix the roll, so +z takes its
    // place. The forward check in the table could not tell a wrong roll.
    rig->toArg()->pitchAngle = 0;
    rig->toArg()->dist = 10;
    rig->ApplyDirectly();
    ExpectNear(rig->transform().rotation() * Vector3::Up(), {0, 0, 1}, "up when looking down");
}

TEST_F(World, IdleRigsWriteNothingAndGlidesFollowTheSpring) {
    auto* rig = Rig<CameraMmoFollow>();
    Frame();
    auto& to = *rig->toArg();
    to.yawAngle = 10;
    to.pitchAngle = 60;
    to.dist = 10;
    to.fov = 50;
    // Brings the current values onto the target, which is what makes the rig idle for the next
    // frames.
    rig->ApplyDirectly();
    // Idle: the pose and the field of view are left as others set them.
    rig->transform().SetPosition({1, 2, 3});
    childCamera->SetFieldOfView(20);
    Frames(3);
    EXPECT_EQ(rig->transform().position(), (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(childCamera->fieldOfView(), 20.0f);

    // The short way round: from 10 toward 350 the yaw passes 0.
    to.yawAngle = 350;
    // 350 and -10 are the same direction, so the short way is 20 degrees down. The current yaw may
    // leave 0..360 on that way; after one frame it lies between -10 and 10, where the long way
    // would have taken it above 10.
    Frame(0.02);
    EXPECT_LT(rig->curArg()->yawAngle, 10.0f);
    EXPECT_GT(rig->curArg()->yawAngle, -10.0f);

    // A glide of the distance follows the critically damped spring x(t) = c·(1 + ωt)·e^(−ωt),
    // with ω = 2 / 0.6, never passing its target.
    to.yawAngle = rig->curArg()->yawAngle;
    // Ends the yaw glide, so that the distance starts at exactly 10 and at rest, as the formula
    // below assumes.
    rig->ApplyDirectly();
    to.dist = 20;
    double worst = 0;
    for (int i = 1; i <= 60; ++i) {
        Frame(0.02);
        const double t = 0.02 * i, w = 2.0 / 0.6;
        // Here c is 10 - 20 = -10. At t = 0 the bracket is 1 and gives 10; at t = 1.2 the product
        // w * t is 4, so 20 - 10 * 5 * e^-4 is about 19.08.
        const double expected = 20 - 10 * (1 + w * t) * std::exp(-w * t);
        worst = std::max(worst, std::fabs(rig->curArg()->dist - expected));
        // A critically damped spring approaches from one side only; a single frame above 20 would
        // be seen as the camera bouncing.
        ASSERT_LE(rig->curArg()->dist, 20.0f);
    }
    // The rig advances in steps of 0.02 s, so it may differ a little from the continuous curve.
    EXPECT_LT(worst, 0.05);

    // An auto-focus transform drives the focus; destroyed mid-glide it is simply gone.
    SceneObject* hero = SceneObject::Create("hero");
    hero->transform().SetPosition({5, 0, 5});
    rig->SetAutoFocusTransfrom(&hero->transform());
    Frame(0.02);
    ExpectNear(rig->toArg()->focusPos, {5, 0, 5});
    // Destroy takes effect later, so the rig meets the dead transform in one of the following
    // frames. It must keep the last focus, neither throwing nor falling back to the origin.
    engine::Object::Destroy(hero);
    Frames(3);
    ExpectNear(rig->toArg()->focusPos, {5, 0, 5});
}

TEST_F(World, CurveRigOrbitsTheRadialUp) {
    auto* curve = Rig<CameraCurveFollow>();
    SceneObject* other = SceneObject::Create("other");
    other->AddComponent<engine::Camera>();
    // Sits on a separate object with its own camera, so both rigs can take the same target and be
    // compared.
    auto* mmo = other->AddComponent<CameraMmoFollow>();
    Frame();
    for (auto* rig : std::initializer_list<Framework::CameraFollowBase*>{curve, mmo}) {
        auto& to = *rig->toArg();
        to.yawAngle = 30;
        to.pitchAngle = 45;
        to.dist = 10;
        to.SetFocusPos(5, 0, 0);
    }
    // The pivot is given as y and z; the axis runs along x. From (y -100, z 0) to the focus (5, 0,
    // 0) the radial direction is (0, 100, 0), normalized to plain up, with the focus's x left out.
    // On top of the cylinder both rigs must therefore agree.
    curve->SetPivot(-100, 0);
    curve->ApplyDirectly();
    mmo->ApplyDirectly();
    ExpectNear(curve->pivotToFocusVector, {0, 1, 0});
    ExpectNear(curve->transform().position(), mmo->transform().position(), "same as the MMO rig on top");
    // Further along z the radial up leans toward +z: straight "above" the focus is up and forward.
    curve->toArg()->SetFocusPos(5, 0, 100);
    curve->toArg()->pitchAngle = 0;
    curve->toArg()->yawAngle = 0;
    curve->ApplyDirectly();
    // From the pivot to the focus is now 100 up and 100 forward, which normalizes to 0.707 each.
    ExpectNear(curve->pivotToFocusVector, {0, std::sqrt(0.5f), std::sqrt(0.5f)});
    // Pitch 0 means along the radial up, not world up: 10 units that way lead from (5, 0, 100) to
    // about (5, 7.07, 107.07).
    ExpectNear(curve->transform().position(), Vector3{5, 0, 100} + Vector3{0, 1, 1} * (10 / std::sqrt(2.0f)));
}

TEST_F(World, SceneCompanionsDriveTheRigs) {
    // The scene description names its components by text, so their types have to be registered
    // before the scene is loaded.
    engine::RegisterType<engine::Camera>();
    engine::RegisterType<CameraMmoFollow>();
    engine::RegisterType<CameraCurveFollow>();
    engine::RegisterType<Framework::CameraMmoFollowForEditor>();
    engine::RegisterType<Framework::CameraCurveFollowForEditor>();
    const auto doc = nlohmann::json::parse(R"({ "scenes": [ { "name": "Field", "objects": [
        { "name": "Hero", "localPosition": [0, 5, 0] },
        { "name": "Axis", "localPosition": [0, -95, 0] },
        { "name": "MmoCam", "components": [ { "type": "Engine.Camera", "fields": { "fieldOfView": 45 } },
            { "type": "Framework.CameraMmoFollow" },
            { "type": "Framework.CameraMmoFollowForEditor",
              "fields": { "pitchAngle": 90, "dist": 10, "focusYOffset": 1, "focusTransform": "Hero" } } ] },
        { "name": "CurveCam", "components": [ { "type": "Engine.Camera" }, { "type": "Framework.CameraCurveFollow" },
            { "type": "Framework.CameraCurveFollowForEditor",
              "fields": { "pitchAngle": 0, "dist": 10, "focusYOffset": 2, "fov": 30,
                          "focusTransform": "Hero", "pivotTransform": "Axis" } } ] } ] } ] })");
    std::string error;
    ASSERT_TRUE(engine::SceneDescription::AddBuildScenes(doc, &error)) << error;
    engine::SceneManager::LoadScene("Field");
    // Four-odd checks below read gliding values; this many frames let the springs settle, and the
    // tolerances cover what little is left.
    Frames(200);
    auto* mmo = SceneObject::Find("MmoCam")->GetComponent<CameraMmoFollow>();
    // The hero stands at y = 5 and the offset adds 1 along world up.
    ExpectNear(mmo->curArg()->focusPos, {0, 6, 0}, "focus raised by its offset", 0.02f);
    EXPECT_NEAR(mmo->curArg()->fov, 45.0f, 0.02f);  // 0 took the camera's own
    auto* curve = SceneObject::Find("CurveCam")->GetComponent<CameraCurveFollow>();
    ExpectNear(curve->pivot(), {0, -95, 0});
    // The hero is 100 above the axis at y = -95, so away from the axis is straight up here: 5 + 2
    // = 7.
    ExpectNear(curve->curArg()->focusPos, {0, 7, 0}, "raised away from the axis", 0.02f);
    // With pitch 0 the distance of 10 is added along the same radial direction: 7 + 10 = 17.
    ExpectNear(curve->transform().position(), {0, 17, 0}, "straight above", 0.05f);
}

// --- curved world ---------------------------------------------------------------------------

TEST_F(World, CurveSurfaceAnswersHeightsAnglesAndHeads) {
    CurveSurface& s = CurveSurface::Instance();
    EXPECT_EQ(s.GetFocusPitchAngle(), CurveSurface::kUnset);
    // Radius 10 with its axis at y = -10 and z = 0, which puts the top of the ground at y = 0.
    s.SetCurveInfo(10, -10, 0);
    EXPECT_FLOAT_EQ(s.CalculateY(0, 0), 0.0f);
    // sqrt(10² - 6²) = 8 above the axis, and 8 - 10 = -2.
    EXPECT_FLOAT_EQ(s.CalculateY(0, 6), -2.0f);
    // z = 11 lies outside the radius, the root's operand is negative, and the answer is NaN.
    // Callers have to test for it.
    EXPECT_TRUE(std::isnan(s.CalculateY(0, 11)));
    SceneObject* o = SceneObject::Create("o");
    o->transform().SetPosition({1, 1, 1});
    // Where there is no ground, SetPos answers a marker value instead of NaN and leaves the
    // transform as it was.
    EXPECT_EQ(s.SetPos(&o->transform(), 0, 11), -99999.0f);
    EXPECT_EQ(o->transform().position(), (Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(s.SetPos(&o->transform(), 3, 6), -2.0f);
    ExpectNear(o->transform().position(), {3, -2, 6});
    // The angle from the top of the cylinder: 6 sideways and 8 up from the axis, atan(6 / 8) =
    // 36.87 degrees, with the sign of z.
    EXPECT_NEAR(s.CalculateRotation(0, -2, 6), 36.87f, 0.01f);
    EXPECT_NEAR(s.CalculateRotation(0, -2, -6), -36.87f, 0.01f);
    // The head lies 1.5 from the feet, away from the axis; at the top of the curve that is
    // straight up.
    ExpectNear(s.CalcaluteHeadPos(1.5f, 0, 0, 0), {0, 1.5f, 0});
    ExpectNear(s.SetPosAndCalcaluteHeadPos(&o->transform(), 1.5f, 0, 0), {0, 1.5f, 0});
    // A point on the +z side of an axis at z = -5 is still negated: its world z is below 0.
    s.SetCurveInfo(10, -10, -5);
    EXPECT_LT(s.CalculateRotation(0, -2, -1), 0.0f);
    s.SetCurveInfo(10, -10, 0);
    s.SetCameraPitchAngle(60);
    // A point of pitch 10.
    const float z = 10 * std::sin(10 * 3.14159265f / 180), y = 10 * std::cos(10 * 3.14159265f / 180) - 10;
    s.SetFocus(0, y, z);
    EXPECT_NEAR(s.GetFocusPitchAngle(), 10.0f, 0.01f);
    // The focus pitch plus 90 minus the camera pitch: 10 + 90 - 60 = 40.
    EXPECT_NEAR(s.GetLookAtCameraAngle(), 40.0f, 0.01f);
    s.ClearCurveInfo();
    // The camera pitch of 60 was given earlier, but without a curve there is no angle to combine
    // it with.
    EXPECT_EQ(s.GetLookAtCameraAngle(), CurveSurface::kUnset);
}

TEST_F(World, SceneryStandsOnTheCurvedGround) {
    engine::RegisterType<AutoOnCurveGround>();
    // The scene's names carry the radius 300, and the axis object at y = -300 puts the top of the
    // ground at y = 0. Rock leaves the height offset out and asks for the tilt; Far lies beyond
    // the radius.
    const auto doc = nlohmann::json::parse(R"({ "scenes": [ { "name": "Curved", "objects": [
        { "name": "x_300_y", "children": [ { "name": "rotate_core" } ] },
        { "name": "rotate_core_300", "localPosition": [0, -300, 0] },
        { "name": "Tree", "localPosition": [4, 50, 0], "components": [
            { "type": "AutoOnCurveGround", "fields": { "heightOffGround": 2 } } ] },
        { "name": "Rock", "localPosition": [0, 0, -30], "components": [
            { "type": "AutoOnCurveGround", "fields": { "updateRotation": true } } ] },
        { "name": "Far", "localPosition": [0, 0, 400], "components": [ { "type": "AutoOnCurveGround" } ] } ] } ] })");
    std::string error;
    ASSERT_TRUE(engine::SceneDescription::AddBuildScenes(doc, &error)) << error;
    engine::SceneManager::LoadScene("Curved");
    Frame();
    // Three components stand in this scene, yet the radius is reported once: it is found once and
    // shared.
    EXPECT_EQ(log->Count(engine::LogType::Log, "radius:300"), 1);
    EXPECT_FLOAT_EQ(AutoOnCurveGround::radius(), 300.0f);
    // The tree's own height of 50 is replaced, not added to: ground 0 plus the offset 2.
    ExpectNear(SceneObject::Find("Tree")->transform().position(), {4, 2, 0});
    const Vector3 rock = SceneObject::Find("Rock")->transform().position();
    // sqrt(90000 - 900) is about 298.5, so the rock sinks to about -1.5.
    EXPECT_NEAR(rock.y, std::sqrt(300.0f * 300 - 900) - 300, 1e-2f);
    EXPECT_LT(SceneObject::Find("Rock")->transform().rotation().x, 0.0f);  // tilted back, z below 0
    // z = 400 exceeds the radius of 300, so there is no height to stand on.
    ExpectNear(SceneObject::Find("Far")->transform().position(), {0, 0, 400}, "off the cylinder: left alone");
}

TEST_F(World, SkySpritesAndBillboardsTurnWithTheFocus) {
    engine::RegisterType<SkyRotation>();
    CurveSurface& s = CurveSurface::Instance();
    SceneObject* sky = SceneObject::Create("sky");
    sky->AddComponent<SkyRotation>();
    SceneObject* sprite = SceneObject::Create("sprite");
    sprite->transform().SetEulerAngles({0, 180, 0});
    sprite->AddComponent<KeepRotationWithFocus>();
    Frame();
    // Guards against the unset marker being taken for a real angle before any curve exists.
    EXPECT_EQ(sky->transform().rotation(), engine::Quaternion::Identity()) << "unset angles leave them alone";
    s.SetCurveInfo(10, -10, 0);
    s.SetCameraPitchAngle(60);
    s.SetFocus(0, -2, 6);  // pitch 36.87, look-at-camera 66.87
    // Taken off the look-at-camera angle: 66.87 - 6.87 = 60, the x angle expected of the sprite.
    // The value is static and so applies to every such sprite.
    KeepRotationWithFocus::pitchOffset = 6.87f;
    Frame();
    // Turned vectors are compared instead of quaternions, as a quaternion and its negative stand
    // for the same rotation.
    ExpectNear(sky->transform().rotation() * Vector3::Up(), engine::Quaternion::AngleAxis(36.87f, Vector3::Right()) * Vector3::Up());
    // Turned to y = 180: the x angle is negated.
    ExpectNear(sprite->transform().rotation() * Vector3::Forward(),
               engine::Quaternion::Euler(-60, 180, 0) * Vector3::Forward(), "sprite", 1e-2f);

    // A billboard faces a perspective main camera within the y-z plane.
    SceneObject* cam = SceneObject::Create("cam");
    // The tag is what makes this the main camera that billboards look for.
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<engine::Camera>();
    cam->transform().SetPosition({0, 10, -10});
    SceneObject* board = SceneObject::Create("board");
    board->AddComponent<LookAtCameraForFocus>();
    Frame();
    // The board stands at the origin, so the direction to the camera is (0, 0.707, -0.707). Its
    // back, -z, has to point there.
    ExpectNear(board->transform().forward() * -1.0f, Vector3{0, 10, -10}.Normalized(), "-z toward the camera");
    // Under an orthographic main camera it copies the camera's angles.
    camera->SetOrthographic(true);
    // The position stays as it was; under an orthographic view only the angles count, and a board
    // still facing the camera's position would be tilted by 45 degrees instead of 30.
    cam->transform().SetEulerAngles({30, 0, 0});
    Frame();
    ExpectNear(board->transform().forward(), cam->transform().forward(), "orthographic");
    // Without any camera a new billboard does nothing.
    engine::Object::DestroyImmediate(cam);
    SceneObject* lone = SceneObject::Create("lone");
    lone->AddComponent<LookAtCameraForFocus>();
    Frame();
    // No camera to face means no turn, and no exception either.
    EXPECT_EQ(lone->transform().rotation(), engine::Quaternion::Identity());
}

}  // namespace
