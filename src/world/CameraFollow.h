// Camera follow rigs. Scripts fill the target arguments (yaw, pitch, distance, focus, field of
// view); after every update of a frame the rig glides its current arguments toward the target
// with a critically damped spring, turns them into a pose, adds its shaker's offset and places
// the camera. The MMO rig orbits the focus around the world's up axis; the curve rig around the
// radial up of a cylinder whose axis runs along x (the curved world). While the two argument sets
// agree within 0.01 and the shaker is idle, the camera is left alone.
//
// Angles are degrees. Rx(θ) turns (x, y, z) into (x, y·cosθ − z·sinθ, y·sinθ + z·cosθ); Ry(θ) into
// (x·cosθ + z·sinθ, y, −x·sinθ + z·cosθ). The camera looks along its local +z with local +y up.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "world/CameraShake.h"

namespace Framework {

class CameraFollowArg : public engine::Typed {
    KIV_TYPE(CameraFollowArg, engine::Typed, "Framework.CameraFollowArg")

    static std::shared_ptr<CameraFollowArg> New() { return std::make_shared<CameraFollowArg>(); }

    float yawAngle = 0.0f;
    // From the rig's up axis: 0 is straight above the focus, 90 level with it.
    float pitchAngle = 0.0f;
    float dist = 0.0f;
    engine::Vector3 focusPos{};
    float fov = 0.0f;

    void SetFocusPos(float x, float y, float z) { focusPos = {x, y, z}; }
    void Copy(const CameraFollowArg& other);
    // Every parameter within GeometryUtil's epsilon, 0.01.
    bool IsEqual(const CameraFollowArg& other) const;
    std::string ToString() const;
};

class CameraFollowTransition {
public:
    float _smoothLag = 0.6f;
    float _fovVelocity = 0.0f;
    float _yawAngleVelocity = 0.0f;
    float _pitchAngleVelocity = 0.0f;
    float _distVelocity = 0.0f;
    engine::Vector3 _focusPosVelocity{};

    // Moves `cur` one frame (the engine's delta time) toward `to`.
    void SmoothParameters(CameraFollowArg& cur, const CameraFollowArg& to);
    void Clear();

    // The spring step on one value; the angle form takes the short way round.
    static float Smooth(float current, float target, float& velocity, float smoothTime, float deltaTime);
    static float SmoothAngle(float current, float target, float& velocity, float smoothTime, float deltaTime);
    static engine::Vector3 Smooth(engine::Vector3 current, engine::Vector3 target, engine::Vector3& velocity,
                                  float smoothTime, float deltaTime);
};

class CameraFollowBase : public engine::Component {
    KIV_TYPE(CameraFollowBase, engine::Component, "Framework.CameraFollowBase")

    void SetAutoFocusTransfrom(engine::Transform* transform) { _autoFocusTrs = engine::Ref<engine::Transform>(transform); }
    void ClearAutoFocusTransform() { _autoFocusTrs = nullptr; }
    // Jumps to the target at once: no smoothing, the shaker not stepped.
    void ApplyDirectly();

    const std::shared_ptr<CameraFollowArg>& toArg() const { return _toArg; }
    const std::shared_ptr<CameraFollowArg>& curArg() const { return _curArg; }
    const std::shared_ptr<CameraShake>& shaker() const { return _shaker; }
    float SmoothLag() const { return _transition._smoothLag; }
    void SetSmoothLag(float value) { _transition._smoothLag = value; }
    // The own camera first, then the child cameras from the last to the first.
    void SetFov(float fov);

    engine::Vector3 cameraPos() const { return _cameraPos; }
    engine::Quaternion cameraRotation() const { return _cameraRotation; }

    void Awake() override;
    void LateUpdate() override;

protected:
    // Computes _cameraPos and _cameraRotation from _curArg.
    virtual void ApplyParameters() {}
    // Looks along `forward` with world up as the up hint; straight down (or up) takes world +z.
    static engine::Quaternion Look(engine::Vector3 forward);
    void Place();

    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::Transform> _cameraTrs;
    engine::Vector3 _cameraPos{};
    engine::Quaternion _cameraRotation{};
    std::vector<engine::Ref<engine::Camera>> _childrenCameras;
    std::shared_ptr<CameraFollowArg> _toArg = CameraFollowArg::New();
    std::shared_ptr<CameraFollowArg> _curArg = CameraFollowArg::New();
    CameraFollowTransition _transition;
    std::shared_ptr<CameraShake> _shaker = CameraShake::New();
    engine::Ref<engine::Transform> _autoFocusTrs;
    engine::Vector3 _autoFocusTempPos{};
};

class CameraMmoFollow : public CameraFollowBase {
    KIV_TYPE(CameraMmoFollow, CameraFollowBase, "Framework.CameraMmoFollow")

    // The object's rig, added when missing; null for a null or destroyed object.
    static CameraMmoFollow* Get(engine::SceneObject* object);

    engine::Quaternion pitchRotation{};
    engine::Quaternion yawRotation{};
    engine::Quaternion lookRotation{};
    engine::Vector3 focusToCameraVector{};

protected:
    void ApplyParameters() override;
};

class CameraCurveFollow : public CameraFollowBase {
    KIV_TYPE(CameraCurveFollow, CameraFollowBase, "Framework.CameraCurveFollow")

    static CameraCurveFollow* Get(engine::SceneObject* object);
    // The y and z of a point on the ground's axis; its x follows the focus.
    void SetPivot(float y, float z) {
        _pivot.y = y;
        _pivot.z = z;
    }
    engine::Vector3 pivot() const { return _pivot; }

    engine::Vector3 pivotToFocusVector{};
    engine::Quaternion pitchRotation{};
    engine::Vector3 focusToCameraVector{};
    engine::Quaternion yawRotation{};
    engine::Quaternion lookRotation{};

protected:
    void ApplyParameters() override;

private:
    engine::Vector3 _pivot{};
};

// Drives the MMO rig of its object from values set in the scene and a focus object (named by
// path in "focusTransform"), without scripts.
class CameraMmoFollowForEditor : public engine::Component {
    KIV_TYPE(CameraMmoFollowForEditor, engine::Component, "Framework.CameraMmoFollowForEditor")

    float yawAngle = 0.0f;
    float pitchAngle = 60.0f;
    float dist = 10.0f;
    float fov = 0.0f;  // 0: the camera's own
    float focusYOffset = 0.0f;
    engine::Ref<engine::Transform> focusTransform;

    void Awake() override;
    void LateUpdate() override;
    // "yawAngle", "pitchAngle", "dist", "fov", "focusYOffset" (numbers), "focusTransform" (the
    // path of an object, found when the component runs).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    std::string focusPath_;
    engine::Ref<CameraMmoFollow> _curveFollow;
};

// Drives the curve rig of its object: the pivot from "pivotTransform", the focus from
// "focusTransform" raised by focusYOffset away from the ground's axis.
class CameraCurveFollowForEditor : public engine::Component {
    KIV_TYPE(CameraCurveFollowForEditor, engine::Component, "Framework.CameraCurveFollowForEditor")

    float yawAngle = 0.0f;
    float pitchAngle = 60.0f;
    float dist = 10.0f;
    float fov = 0.0f;
    float focusYOffset = 0.0f;
    engine::Ref<engine::Transform> focusTransform;
    engine::Ref<engine::Transform> pivotTransform;

    void Awake() override;
    void LateUpdate() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    std::string focusPath_;
    std::string pivotPath_;
    engine::Ref<CameraCurveFollow> _curveFollow;
};

}  // namespace Framework
