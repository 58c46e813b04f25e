// Transform animators on a manual clock: spins with their start angles, delays and resets,
// drifts, both oscillators against their phase tables, rocking, a held world rotation and facing
// the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimatorTestSupport.h"
#include "engine/Camera.h"
#include "engine/Transform.h"
#include "presentation/TransformAnimators.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using animtest::ExpectVec;
using nlohmann::json;

using TransformAnimator = animtest::AnimatorTest;

// The rotations are compared by the angle between them, not by component, so rounding from several
// multiplied turns passes.
void ExpectRot(Quaternion got, Quaternion want, const std::string& where) {
    EXPECT_LT(Quaternion::Angle(got, want), 0.05f) << where;
}


// The inner braces become one object with the pairs type and fields, and json::array makes the
// outer level a list holding that single component.
json One(const char* type, json fields) { return json::array({{{"type", type}, {"fields", std::move(fields)}}}); }

TEST_F(TransformAnimator, ASpinTurnsItsRandomStartAngleOnForwardAxesOnlyThenBySpeedsPerSecond) {
    engine::Random::QueueValuesForTesting({0.25f});  // a start angle of 90
    // Only the Z speed is given. The X speed stays at the component's default, which the expected
    // step below puts at 90 per second.
    engine::SceneObject* go = Spawn(One("Framework.RotateThis_ForArtist", {{"rotationSpeedZ", -30}}), false);
    Frame(0);
    // Z turns backwards at its negative speed and so gets no start angle; X turns forwards and
    // takes the whole 90.
    const Quaternion start = Quaternion::Euler(90, 0, 0);
    ExpectRot(go->transform().rotation(), start, "start turn about X only");
    Frame(0.5);
    Frame(0.5);
    // One frame of 0.5 turns 90 x 0.5 = 45 about X and -30 x 0.5 = -15 about Z. Two such steps
    // about the object's own axes differ from one turn of (90, 0, -30), so they are multiplied one
    // by one.
    const Quaternion step = Quaternion::Euler(45, 0, -15);
    ExpectRot(go->transform().rotation(), start * step * step, "90 about X and -30 about Z per second");
}

TEST_F(TransformAnimator, ASpinDelayIsCountedInFrameTimes) {
    engine::SceneObject* go =
        Spawn(One("Framework.RotateThis_ForArtist", {{"delayTime", 1}, {"isOffsetRandom", false}}), false);
    Frame(0);
    // Four frames of 0.25 add up to exactly 1, and the frame that completes the delay does not
    // turn yet. The fifth turns by 90 x 0.25 = 22.5.
    for (int i = 0; i < 4; ++i) Frame(0.25);
    ExpectRot(go->transform().rotation(), Quaternion::Identity(), "still during the first second");
    Frame(0.25);
    ExpectRot(go->transform().rotation(), Quaternion::Euler(22.5f, 0, 0), "then turning");
}

TEST_F(TransformAnimator, TheResettingSpinReturnsToItsStartPoseOnceTheDelayIsOver) {
    engine::SceneObject* go = Spawn(One("RotateThisEx_ForArtist", {{"delayTime", 0.5}, {"isOffsetRandom", false}, {"offset", 10}}),
                                    false, {{"euler", {0, 30, 0}}});
    auto* spin = go->GetComponent<RotateThisEx_ForArtist>();
    Frame(0);
    // With the random start switched off, the given offset of 10 is the start angle. It is applied
    // after the spawned rotation, about the object's own X axis, so the order of this product
    // matters.
    const Quaternion start = Quaternion::Euler(0, 30, 0) * Quaternion::Euler(10, 0, 0);
    ExpectRot(go->transform().rotation(), start, "start turn");
    spin->isReset = true;
    // These two frames use up the delay of 0.5 with the flag still set. The next one clears it,
    // goes back to the start pose and makes its own turn of 22.5, all at once.
    Frame(0.25);
    Frame(0.25);
    EXPECT_TRUE(spin->isReset) << "a reset during the delay waits";
    Frame(0.25);
    EXPECT_FALSE(spin->isReset);
    const Quaternion step = Quaternion::Euler(22.5f, 0, 0);
    ExpectRot(go->transform().rotation(), start * step, "reset, then the first turn");
    Frame(0.25);
    Frame(0.25);
    // By now three steps have brought the spin to 67.5 past its start. The reset frame drops them
    // and turns once, so the result equals that of the first reset.
    spin->isReset = true;
    Frame(0.25);
    ExpectRot(go->transform().rotation(), start * step, "the same start turn again, not a new one");
    EXPECT_EQ(spin->originalRotation, (Vector3{10, 0, 0}));
}

TEST_F(TransformAnimator, ADriftMovesAlongItsOwnOrTheWorldsAxesAfterItsDelay) {
    for (bool local : {true, false}) {
        // Turned 90 about Y, the object's own Z axis points along world +X, so the two spaces give
        // different results. Two frames of 0.25 at 2 per second make 1 unit, along X when local
        // and along Z when not.
        engine::SceneObject* go = Spawn(One("Framework.MoveThis_ForArtist", {{"translationSpeedY", 0},
                                                                            {"translationSpeedZ", 2},
                                                                            {"isLocalSpace", local},
                                                                            {"delayTime", 0.25}}),
                                        false, {{"euler", {0, 90, 0}}});
        Frame(0.25);  // the delay
        Frame(0.25);
        Frame(0.25);
        ExpectVec(go->transform().position(), local ? Vector3{1, 0, 0} : Vector3{0, 0, 1}, local ? "local" : "world");
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(TransformAnimator, ALocalOscillationFollowsItsPhaseFromItsStartPosition) {
    struct Case {
        const char* name;
        json fields;
        std::vector<std::pair<double, float>> timesAndX;  // game time, x (the start is 3)
    };
    // The sweep runs from 3 - 1 = 2 to 3 + 1 = 4, so at speed 2 it takes one second, and the
    // object starts halfway through it. Ping-pong reaches 4 at 0.5, turns, reaches 2 at 1.5 and is
    // back at 3 at 2.
    const json linear = {{"LeftLength", -1}, {"RightLength", 1}, {"speed", 2}, {"isOffsetRandom", false}};
    json loop = linear;
    loop["Wrap"] = 1;
    json falling = linear;
    falling["speed"] = -2;
    json curved = linear;
    curved["useCurve"] = true;
    curved["curve"] = {{"keys", {{0, 0, 0.5, 0.5}, {4, 2, 0.5, 0.5}}}};  // k = t / 2
    json flat = linear;
    // Both ends now lie at -1, a sweep of length zero. The object keeps its start of 3 and does
    // not move to the end at 2.
    flat["RightLength"] = -1;
    const std::vector<Case> cases = {
        {"ping-pong", linear, {{0, 3}, {0.5, 4}, {1.5, 2}, {2, 3}}},
        {"loop", loop, {{0, 3}, {0.25, 3.5f}, {0.5, 2}, {1, 3}}},
        {"falling", falling, {{0, 3}, {0.5, 2}, {1, 3}, {1.5, 4}}},
        // The curve's time is (t + 0.5) x 2.
        {"curve", curved, {{0, 3}, {0.25, 3.5f}, {0.5, 4}}},
        {"zero length stays put", flat, {{0, 3}, {0.5, 3}, {1.5, 3}}},
    };
    for (const auto& c : cases) {
        // The phase is read from game time, so each case needs a clock that starts at zero.
        engine::Time::Reset();
        engine::SceneObject* go = Spawn(One("Framework.VibrateThis_ForArtist", c.fields), false, {{"position", {3, 0, 5}}});
        double now = 0;
        Frame(0);
        for (const auto& [t, x] : c.timesAndX) {
            // The table holds absolute times, so the frame gets the difference from the last one.
            Frame(t - now);
            now = t;
            ExpectVec(go->transform().localPosition(), {x, 0, 5}, std::string(c.name) + " at " + std::to_string(t));
        }
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(TransformAnimator, ALocalOscillationDrawsItsTimeOffsetWithinOneSweep) {
    engine::Random::QueueValuesForTesting({0.5f});
    // A sweep of 2 units at speed -2 lasts one second, and the queued 0.5 picks half of it. The
    // offset comes out positive although the speed is negative.
    engine::SceneObject* go = Spawn(One("Framework.VibrateThis_ForArtist", {{"LeftLength", -1}, {"RightLength", 1}, {"speed", -2}}), false);
    Frame(0);
    EXPECT_FLOAT_EQ(go->GetComponent<Framework::VibrateThis_ForArtist>()->offset, 0.5f);
}

TEST_F(TransformAnimator, AWorldRangeOscillationRunsBetweenItsBounds) {
    struct Case {
        const char* name;
        int wrap;
        float speed;
        std::vector<std::pair<double, float>> timesAndY;
    };
    // At speed 2 the range of 10 takes 5 seconds. Rising from 4, the object meets the top at 3,
    // where the loop continues from 0 and ping-pong turns back. Falling, it meets 0 at 2, where
    // the loop continues from 10 and shows 9 at 2.5.
    const std::vector<Case> cases = {
        {"loop", 1, 2, {{0, 4}, {2.5, 9}, {3, 0}, {4, 2}}},
        {"ping-pong", 0, 2, {{0, 4}, {3, 10}, {8, 0}, {10, 4}}},
        {"loop falling", 1, -2, {{0, 4}, {1.5, 1}, {2.5, 9}, {3, 8}}},
        {"ping-pong falling", 0, -2, {{0, 4}, {2, 0}, {7, 10}, {10, 4}}},
    };
    for (const auto& c : cases) {
        engine::Time::Reset();
        engine::SceneObject* go = Spawn(One("Framework.VibrateInWorld_ForArtist",
                                            {{"direction", 1}, {"Wrap", c.wrap}, {"RangeDown", 0}, {"RangeUp", 10}, {"speed", c.speed}}),
                                        false, {{"position", {1, 4, 2}}});
        double now = 0;
        Frame(0);
        for (const auto& [t, y] : c.timesAndY) {
            Frame(t - now);
            now = t;
            ExpectVec(go->transform().localPosition(), {1, y, 2}, std::string(c.name) + " at " + std::to_string(t));
        }
        engine::Object::DestroyImmediate(go);
    }
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);
}

TEST_F(TransformAnimator, AWorldRangeOscillationReportsAStartOutsideItsRangeAndStaysPutOnAZeroRange) {
    engine::SceneObject* parent = engine::SceneObject::Create("Scenery");
    engine::SceneObject* outside = Spawn(One("Framework.VibrateInWorld_ForArtist", {{"RangeDown", 0}, {"RangeUp", 10}, {"speed", 2}}),
                                         false, {{"position", {12, 0, 0}}});
    outside->transform().SetParent(&parent->transform());
    engine::SceneObject* flat = Spawn(One("Framework.VibrateInWorld_ForArtist", {{"RangeDown", 3}, {"RangeUp", 3}, {"speed", 2}}),
                                      false, {{"position", {3, 1, 0}}});
    Frame(0);
    EXPECT_EQ(log->Count(engine::LogType::Error, "Scenery/fx(Clone):起始点必须在RangeDown和RangeUp之间！！！"), 1);
    Frame(1);
    // After one second 12 + 2 = 14 is folded back at 10, which gives 6.
    ExpectVec(outside->transform().localPosition(), {6, 0, 0}, "runs all the same");
    ExpectVec(flat->transform().localPosition(), {3, 1, 0}, "zero range");
    // LinearV yields NaN when both bounds are equal, so the position above holds only because that
    // value does not reach the transform.
    EXPECT_TRUE(std::isnan(flat->GetComponent<Framework::VibrateInWorld_ForArtist>()->LinearV(1)));
}

TEST_F(TransformAnimator, RockingTurnsAboutOneAxisAlongItsCurve) {
    engine::Random::QueueValuesForTesting({1});  // speed 1 + 0.5 x 1
    // A straight line with slope 1 returns its own time: 0.5 seconds at speed 1.5 read 0.75, and
    // 60 x 0.75 = 45 about Y. The spawned 10 about X has to survive.
    const json curve = {{"keys", {{0, 0, 1, 1}, {1, 1, 1, 1}}}};
    engine::SceneObject* go = Spawn(One("Framework.SceneFloatRotate_ForArtist",
                                        {{"curve", curve}, {"endAngle", 60}, {"speed", 1}, {"speedRandom", 1}}),
                                    false, {{"euler", {10, 0, 0}}});
    Frame(0);
    Frame(0.5);
    const Vector3 e = go->transform().localEulerAngles();
    ExpectVec(e, {10, 45, 0}, "60 x curve(0.5 x 1.5)");
}

TEST_F(TransformAnimator, AFixedWorldRotationHoldsUnderATurningParent) {
    engine::SceneObject* parent = engine::SceneObject::Create("Parent");
    engine::SceneObject* held = Spawn(One("Framework.FixedWorldRotation_ForArtist", {{"yRotation", 45}}), false);
    engine::SceneObject* off = Spawn(One("Framework.FixedWorldRotation_ForArtist", {{"yRotation", 45}, {"runInPlayingMode", false}}), false);
    held->transform().SetParent(&parent->transform());
    off->transform().SetParent(&parent->transform());
    for (int i = 1; i <= 3; ++i) {
        // Turning the parent before each frame moves the child with it, so the world rotation
        // holds only if the component sets it again every frame.
        parent->transform().Rotate(Vector3{20, 30, 0});
        Frame(0.1);
        ExpectRot(held->transform().rotation(), Quaternion::Euler(0, 45, 0), "frame " + std::to_string(i));
    }
    ExpectRot(off->transform().rotation(), parent->transform().rotation(), "off in the running game");
}

TEST_F(TransformAnimator, FacingTheCameraIgnoresTheHeldAxisAndStopsWhenTheCameraGoes) {
    engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    struct Case {
        int mode;
        // The two places differ only along the axis the mode leaves out: Y in mode 1, 5 against
        // -20, and X in mode 2, 7 against -3.
        Vector3 a, b;  // camera places that must give the same rotation
        Quaternion want;
    };
    const std::vector<Case> cases = {
        // Horizontal toward +z, then half a turn about the own right axis.
        {1, {0, 5, 10}, {0, -20, 10}, Quaternion::Euler(180, 0, 0)},
        // In the YZ plane toward +z, then half a turn about the own up axis.
        {2, {7, 0, 10}, {-3, 0, 10}, Quaternion::Euler(0, 180, 0)},
    };
    for (const auto& c : cases) {
        cam->transform().SetPosition(c.a);
        engine::SceneObject* go = Spawn(One("Framework.LookAtCamera_ForArtist", {{"followMode", c.mode}}), false);
        Frame(0.1);
        const Quaternion first = go->transform().rotation();
        ExpectRot(first, c.want, "mode " + std::to_string(c.mode));
        cam->transform().SetPosition(c.b);
        Frame(0.1);
        ExpectRot(go->transform().rotation(), first, "mode " + std::to_string(c.mode) + " other camera place");
        engine::Object::DestroyImmediate(go);
    }
    // A billboard looks straight at the camera; at the camera's own place it keeps its rotation.
    cam->transform().SetPosition({0, 3, 4});
    engine::SceneObject* board = Spawn(One("Framework.LookAtCamera_ForArtist", {{"followMode", 0}}), false);
    Frame(0.1);
    ExpectVec(board->transform().forward(), {0, 0.6f, 0.8f}, "billboard");
    const Quaternion looked = board->transform().rotation();
    // With the camera on the object there is no direction to look along, so the last rotation must
    // stay.
    cam->transform().SetPosition({0, 0, 0});
    Frame(0.1);
    ExpectRot(board->transform().rotation(), looked, "camera at the object");
    engine::Object::DestroyImmediate(cam);
    cam = nullptr;
    // A rotation that differs from the last look shows that the component no longer writes once
    // its camera is destroyed.
    board->transform().SetRotation(Quaternion::Euler(0, 10, 0));
    Frame(0.1);
    ExpectRot(board->transform().rotation(), Quaternion::Euler(0, 10, 0), "the camera is gone");
    // Started without any camera: nothing each frame.
    engine::SceneObject* lonely = Spawn(One("Framework.LookAtCamera_ForArtist", {{"followMode", 0}}), false, {{"euler", {0, 20, 0}}});
    Frame(0.1);
    ExpectRot(lonely->transform().rotation(), Quaternion::Euler(0, 20, 0), "no camera at start");
}

}  // namespace
