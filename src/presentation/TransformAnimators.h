// Artists' transform animators: spins, drifts, oscillations, rocking, a held world rotation and
// facing the camera, each tuned by the values set on its scene or prefab object. Time is the
// engine's scaled game time (one clock for every object), a frame time the scaled length of the
// last frame; angles are degrees, and turning by Euler angles turns in the object's own frame.
//
// The oscillators never set a position with a NaN coordinate: a zero length or range (or a phase
// whose count of passes is not finite) leaves the object where it is. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace Framework {

// The spin both rotators share: a random start angle on each axis that turns forward, then the
// speeds per second once the delay, counted in frame times, is over.
class RotateThisBase : public engine::Component {
public:
    float rotationSpeedX = 90;
    float rotationSpeedY = 0;
    float rotationSpeedZ = 0;
    float delayTime = 0;
    float offset = 0;
    bool isOffsetRandom = true;
    engine::Vector3 rotationVector{};
    engine::Vector3 nowVector{};

    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    // Draws the start angle (when random) and takes the speeds.
    void Begin();
    // The start turn: the offset on each axis whose speed is above 0.
    engine::Vector3 StartTurn() const;
    // Counts the delay down; true once it is over.
    bool DelayOver();
    void Spin();
};

class RotateThis_ForArtist : public RotateThisBase {
    KIV_TYPE(RotateThis_ForArtist, engine::Component, "Framework.RotateThis_ForArtist")

    void Start() override;
    void Update() override;
};

class MoveThis_ForArtist : public engine::Component {
    KIV_TYPE(MoveThis_ForArtist, engine::Component, "Framework.MoveThis_ForArtist")

    float translationSpeedX = 0;
    float translationSpeedY = 1;
    float translationSpeedZ = 0;
    bool isLocalSpace = true;
    float delayTime = 0;

    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

class VibrateThis_ForArtist : public engine::Component {
    KIV_TYPE(VibrateThis_ForArtist, engine::Component, "Framework.VibrateThis_ForArtist")

    enum class Direction : std::int32_t { x = 0, y = 1, z = 2 };
    enum class MyWrapMode : std::int32_t { PingPong = 0, Loop = 1 };

    Direction direction = Direction::x;
    engine::AnimationCurve curve;
    bool useCurve = false;
    MyWrapMode Wrap = MyWrapMode::PingPong;
    float speed = 0;
    float offset = 0;
    float RightLength = 0;
    float LeftLength = 0;
    bool isOffsetRandom = true;
    engine::Vector3 origin{};

    // The linear phase at t: 0 at the left length, 1 at the right one; NaN for a zero length.
    float LinearV(float t) const;

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

class VibrateInWorld_ForArtist : public engine::Component {
    KIV_TYPE(VibrateInWorld_ForArtist, engine::Component, "Framework.VibrateInWorld_ForArtist")

    // The same axes and wraps as the local oscillation, stored with the same numbers.
    using Direction = VibrateThis_ForArtist::Direction;
    using MyWrapMode = VibrateThis_ForArtist::MyWrapMode;

    Direction direction = Direction::x;
    MyWrapMode Wrap = MyWrapMode::PingPong;
    float RangeUp = 0;
    float RangeDown = 0;
    float speed = 0;
    engine::Vector3 origin{};
    float originV = 0;

    // The coordinate above RangeDown at t; the start coordinate at 0; NaN for a zero range.
    float LinearV(float t) const;

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

class SceneFloatRotate_ForArtist : public engine::Component {
    KIV_TYPE(SceneFloatRotate_ForArtist, engine::Component, "Framework.SceneFloatRotate_ForArtist")

    enum class Direct : std::int32_t { x = 0, y = 1, z = 2 };

    Direct direct = Direct::y;
    engine::AnimationCurve curve;
    engine::Vector3 startAngle{};
    float endAngle = 0;
    float speed = 1;
    float speedRandom = 0;

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

class FixedWorldRotation_ForArtist : public engine::Component {
    KIV_TYPE(FixedWorldRotation_ForArtist, engine::Component, "Framework.FixedWorldRotation_ForArtist")

    bool runInPlayingMode = true;
    float xRotation = 0, yRotation = 0, zRotation = 0;
    engine::Ref<engine::Transform> _trans;
    engine::Quaternion _rotation{};

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

class LookAtCamera_ForArtist : public engine::Component {
    KIV_TYPE(LookAtCamera_ForArtist, engine::Component, "Framework.LookAtCamera_ForArtist")

    enum class FollowMode : std::int32_t { Billboard = 0, XZ_Y = 1, YZ_X = 2 };

    float offsetDegree = 180;
    engine::Quaternion _offsetYRotation{};
    engine::Quaternion _offsetXRotation{};
    FollowMode followMode = FollowMode::YZ_X;
    engine::Ref<engine::Transform> _cameraToLookAt;
    engine::Ref<engine::Transform> _trans;
    engine::Quaternion _lookRotation{};
    engine::Vector3 _cameraPos{}, _mePos{}, _lookVector{};

    void SetRotOffsetDegree(float degree);

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

}  // namespace Framework

class RotateThisEx_ForArtist : public Framework::RotateThisBase {
    KIV_TYPE(RotateThisEx_ForArtist, engine::Component, "RotateThisEx_ForArtist")

    bool isReset = false;
    engine::Vector3 originalRotation{};
    engine::Quaternion originalQua{};

    // Builds the start turn, keeps it in originalRotation and turns by it.
    void setOriginalRotation();
    // Back to the world rotation at start, then the same start turn again.
    void onReset();

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};
