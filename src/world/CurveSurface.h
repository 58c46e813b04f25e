// The curved world: scenes that bend their ground into a cylinder whose axis runs along world x.
// Walking stays on a flat x/z grid; heights and tilts come from the cylinder. `CurveSurface` is the
// shared instance scripts configure; four components use it or their own copy of the curve.
// Angles are degrees; "unset" is the most negative finite float. Main thread only.
#pragma once

#include <limits>
#include <string>

#include "core/Singleton.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

class CurveSurface : public Framework::Singleton<CurveSurface> {
    KIV_TYPE(CurveSurface, Framework::Singleton<CurveSurface>, "CurveSurface")

    static constexpr float kUnset = std::numeric_limits<float>::lowest();
    static constexpr float kOffCurve = -99999.0f;

    void SetCurveInfo(float radius, float pivotY, float pivotZ);
    // Pivot and radius 0, the three angles unset; the up vector stays.
    void ClearCurveInfo();
    void SetCameraPitchAngle(float pitchAngle) { _cameraPitchAngle = pitchAngle; }
    // Stores the focus, its pitch angle and the look-at-camera angle (focus pitch − camera pitch + 90).
    void SetFocus(float x, float y, float z);
    float GetFocusPitchAngle() const { return _focusPitchAngle; }
    float GetLookAtCameraAngle() const { return _lookAtCameraAngle; }

    // √(R² − (z − pivot.z)²) + pivot.y; not a number off the cylinder. x is not used.
    float CalculateY(float x, float z) const;
    // The angle between up and the point's radial vector, negated where the world z is below 0.
    float CalculateRotation(float x, float y, float z);
    // The point moved yOffset along its unit radial vector (itself on the axis).
    engine::Vector3 CalcaluteHeadPos(float yOffset, float x, float y, float z) const;
    // Puts the transform on the surface at (x, z) and returns its height; −99999, with the
    // transform left alone, off the cylinder or for any input that is not a number.
    float SetPos(engine::Transform* transform, float x, float z) const;
    engine::Vector3 SetPosAndCalcaluteHeadPos(engine::Transform* transform, float yOffset, float x, float z) const;

    float radius() const { return _radius; }
    engine::Vector3 pivotPos() const { return _pivotPos; }
    std::string ToString() const { return "CurveSurface"; }

private:
    float _radius = 0.0f;
    float _radiusSquare = 0.0f;
    engine::Vector3 _pivotPos{};
    engine::Vector3 _upVec{};
    float _cameraPitchAngle = kUnset;
    engine::Vector3 _focusPos{};
    float _focusPitchAngle = kUnset;
    float _lookAtCameraAngle = kUnset;
};

// Puts scenery on the curved ground when enabled. The curve comes once per run from the scene: the
// radius from the name of the parent of "rotate_core" (the number between its first two
// underscores), the pivot from the object "rotate_core_<radius>".
class AutoOnCurveGround : public engine::Component {
    KIV_TYPE(AutoOnCurveGround, engine::Component, "AutoOnCurveGround")

    float heightOffGround = 0.0f;
    bool updateRotation = false;

    void Awake() override;
    void OnEnable() override;
    // "heightOffGround" (number), "updateRotation" (boolean).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    static float radius();
    static engine::Vector3 pivotPos();
    // Forgets the curve read from the scene (the values otherwise last for the whole run).
    static void ResetForTesting();
};

// Turns the sky with the focus pitch of the shared curve.
class SkyRotation : public engine::Component {
    KIV_TYPE(SkyRotation, engine::Component, "SkyRotation")

    void Start() override;
    void Update() override;
};

// Keeps upright sprites facing the camera on the curved ground.
class KeepRotationWithFocus : public engine::Component {
    KIV_TYPE(KeepRotationWithFocus, engine::Component, "KeepRotationWithFocus")

    static float pitchOffset;

    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::Transform> _trs;
};

// A billboard turned toward the camera within the y-z plane.
class LookAtCameraForFocus : public engine::Component {
    KIV_TYPE(LookAtCameraForFocus, engine::Component, "LookAtCameraForFocus")

    static LookAtCameraForFocus* Get(engine::SceneObject* object);

    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::Transform> _cameraToLookAt;
    engine::Ref<engine::Transform> _trans;
    engine::Quaternion _lookRotation{};
    engine::Quaternion _offsetYRotation{};
    float _cameraHalfFov = 0.0f;
    engine::Vector3 _cameraPos{};
    engine::Vector3 _mePos{};
    engine::Vector3 _lookVector{};
};
