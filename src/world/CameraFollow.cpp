/*
 * Moves a camera after a focus point by easing a current argument set toward a target set and
 * turning the result into a pose. Scripts or the scene companions write _toArg; the rig's
 * LateUpdate steps _curArg through the transition, lets the derived rig's ApplyParameters compute
 * position and rotation, steps the shaker and then writes the transform. Awake has to run first,
 * because it binds the camera, the transform and the shaker that the later steps use. The spring
 * velocities live in the transition between frames, so a jump has to clear them along with copying
 * the arguments.
 */
#include "world/CameraFollow.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/GeometryUtil.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Framework {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

engine::Vector3 RotateX(engine::Vector3 v, float deg) {
    const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

engine::Vector3 RotateY(engine::Vector3 v, float deg) {
    const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// std::to_string gives six decimals; trailing zeros go first, then a bare point. The point stops
// the stripping, so 100 passes through "100.000000" and "100." to "100" and keeps its own zeros,
// while 0.5 ends as "0.5".
std::string Num(float v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// A scene object named by path in the scene description, as its transform; found when first
// needed, since the object may be created after the component.
void Resolve(const std::string& path, engine::Ref<engine::Transform>& out) {
    // A failed lookup leaves `out` as it was, so callers can repeat this each frame until the
    // object exists; once it is set, the search is skipped.
    if (out || path.empty()) return;
    if (engine::SceneObject* o = engine::SceneObject::Find(path)) out = engine::Ref<engine::Transform>(&o->transform());
}

// Accepts integers as well as fractions. On a value of another type `out` keeps its old content,
// so a bad scene entry leaves the default in place.
bool Number(const nlohmann::json& value, float& out) {
    if (!value.is_number()) return false;
    out = value.get<float>();
    return true;
}

bool Text(const nlohmann::json& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

// The fields both scene companions share, and the target they fill from them.
template <class C>
bool SetCompanionField(C& c, std::string_view name, const nlohmann::json& value, std::string& focusPath, bool& known) {
    // `known` separates a name handled here with a bad value from a name not handled here. Only
    // the second may go on to Component::SetField; the return value alone is false in both cases.
    known = true;
    if (name == "yawAngle") return Number(value, c.yawAngle);
    if (name == "pitchAngle") return Number(value, c.pitchAngle);
    if (name == "dist") return Number(value, c.dist);
    if (name == "fov") return Number(value, c.fov);
    if (name == "focusYOffset") return Number(value, c.focusYOffset);
    if (name == "focusTransform") return Text(value, focusPath);
    known = false;
    return false;
}

// Leaves focusPos to the caller, since the two companions raise the focus along different
// directions.
template <class C>
void FillTarget(const C& c, CameraFollowArg& to) {
    to.fov = c.fov;
    to.yawAngle = c.yawAngle;
    to.pitchAngle = c.pitchAngle;
    to.dist = c.dist;
}

// A fov of 0 takes the camera's own.
template <class C>
void TakeCameraFov(C& c) {
    if (c.fov != 0.0f) return;
    // Read once from Awake: later changes to the camera's own field of view are not picked up, and
    // without a camera the value stays 0.
    if (auto* camera = c.template GetComponent<engine::Camera>()) c.fov = camera->fieldOfView();
}

template <class Rig>
Rig* GetOrAdd(engine::SceneObject* object) {
    // The destroyed check comes before GetComponent and AddComponent, so no rig is looked up on or
    // added to a dying object.
    if (object == nullptr || object->IsDestroyed()) return nullptr;
    if (Rig* rig = object->GetComponent<Rig>()) return rig;
    return object->AddComponent<Rig>();
}

}  // namespace

// --- arguments ------------------------------------------------------------------------------

void CameraFollowArg::Copy(const CameraFollowArg& other) {
    // Copies values, not pointers: the target and current sets stay separate objects, and a script
    // holding either one still sees the rig's data.
    yawAngle = other.yawAngle;
    pitchAngle = other.pitchAngle;
    dist = other.dist;
    focusPos = other.focusPos;
    fov = other.fov;
}

bool CameraFollowArg::IsEqual(const CameraFollowArg& other) const {
    return GeometryUtil::IsPosEqual(focusPos, other.focusPos) &&
           GeometryUtil::IsFloatEqual(yawAngle, other.yawAngle) && GeometryUtil::IsFloatEqual(pitchAngle, other.pitchAngle) &&
           GeometryUtil::IsFloatEqual(dist, other.dist) && GeometryUtil::IsFloatEqual(fov, other.fov);
}

std::string CameraFollowArg::ToString() const {
    return "yaw=" + Num(yawAngle) + ",pitch=" + Num(pitchAngle) + ",dist=" + Num(dist) + ",focus=(" + Num(focusPos.x) +
           "," + Num(focusPos.y) + "," + Num(focusPos.z) + "),fov=" + Num(fov);
}

// --- smoothing ------------------------------------------------------------------------------

float CameraFollowTransition::Smooth(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // The floor keeps omega finite for a lag of 0 or less; the value then lands practically on the
    // target in one ordinary frame.
    const float t = std::max(smoothTime, 0.0001f);
    const float omega = 2.0f / t;
    const float x = omega * deltaTime;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float tmp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * tmp) * k;
    float out = target + (change + tmp) * k;
    // True when the step passed the target, from either side. Snapping and dropping the velocity
    // prevents swinging back; for target 10 approached from 0, a result of 10.2 becomes 10.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = 0.0f;
    }
    return out;
}

float CameraFollowTransition::SmoothAngle(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // Reduces the difference to (-180, 180] and aims at current + delta, not at the raw target.
    // From 350 to 10 the difference -340 becomes 20, so the spring heads for 370; from 10 to 350
    // it becomes -20 and heads for -10. The result is not wrapped back into [0, 360).
    float delta = target - current;
    delta -= std::floor(delta / 360.0f) * 360.0f;  // [0, 360)
    if (delta > 180.0f) delta -= 360.0f;
    return Smooth(current, current + delta, velocity, smoothTime, deltaTime);
}

engine::Vector3 CameraFollowTransition::Smooth(engine::Vector3 current, engine::Vector3 target, engine::Vector3& velocity,
                                               float smoothTime, float deltaTime) {
    const float t = std::max(smoothTime, 0.0001f);
    const float omega = 2.0f / t;
    const float x = omega * deltaTime;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const engine::Vector3 change = current - target;
    const engine::Vector3 tmp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - tmp * omega) * k;
    engine::Vector3 out = target + (change + tmp) * k;
    // The vector form of the overshoot test: a positive dot product means the result lies beyond
    // the target as seen from the start. All three components then snap together, which keeps the
    // motion along one line when starting from rest.
    if (engine::Vector3::Dot(target - current, out - target) > 0.0f) {
        out = target;
        velocity = engine::Vector3{};
    }
    return out;
}

void CameraFollowTransition::SmoothParameters(CameraFollowArg& cur, const CameraFollowArg& to) {
    // One delta for all five parameters, each with its own velocity. They share the lag but not
    // their momentum, so changing one target does not disturb the others.
    const float dt = engine::Time::deltaTime();
    cur.yawAngle = SmoothAngle(cur.yawAngle, to.yawAngle, _yawAngleVelocity, _smoothLag, dt);
    cur.pitchAngle = SmoothAngle(cur.pitchAngle, to.pitchAngle, _pitchAngleVelocity, _smoothLag, dt);
    cur.dist = Smooth(cur.dist, to.dist, _distVelocity, _smoothLag, dt);
    cur.focusPos = Smooth(cur.focusPos, to.focusPos, _focusPosVelocity, _smoothLag, dt);
    cur.fov = Smooth(cur.fov, to.fov, _fovVelocity, _smoothLag, dt);
}

void CameraFollowTransition::Clear() {
    _fovVelocity = 0.0f;
    _yawAngleVelocity = 0.0f;
    _pitchAngleVelocity = 0.0f;
    _distVelocity = 0.0f;
    _focusPosVelocity = engine::Vector3{};
}

// --- the rig --------------------------------------------------------------------------------

void CameraFollowBase::Awake() {
    _camera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
    _cameraTrs = engine::Ref<engine::Transform>(&transform());
    _shaker->SetCameraTransform(&transform());
    // Every camera below the object, inactive ones included, without the object's own.
    std::vector<engine::Ref<engine::Camera>> found;
    // Walks depth first, starting at the object itself, so its own camera is collected too and has
    // to be removed below.
    std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
        for (engine::Camera* c : t.sceneObject().GetComponents<engine::Camera>()) found.emplace_back(c);
        for (int i = 0; i < t.childCount(); ++i) walk(*t.GetChild(i));
    };
    walk(transform());
    // Backward, so an erase does not shift entries still to be checked. Only the camera held in
    // _camera goes; a second camera on the same object stays in the list.
    for (int i = static_cast<int>(found.size()) - 1; i >= 0; --i) {
        if (found[static_cast<std::size_t>(i)].Get() == _camera.Get()) found.erase(found.begin() + i);
    }
    _childrenCameras = std::move(found);
}

void CameraFollowBase::LateUpdate() {
    // Refreshed before the comparison below, so a moving focus wakes an idle rig in the same
    // frame. While it is set, it overwrites any focusPos written to the target.
    if (engine::Transform* focus = _autoFocusTrs.Get()) {
        _autoFocusTempPos = focus->position();
        _toArg->focusPos = _autoFocusTempPos;
    }
    if (_toArg->IsEqual(*_curArg) && !_shaker->isShaking()) return;
    _transition.SmoothParameters(*_curArg, *_toArg);
    ApplyParameters();
    // Must come before Place, which adds the offset. The transform still has its previous pose
    // here, so a directional shake swings along the axes of the last placed rotation.
    _shaker->StepOffset();
    SetFov(_curArg->fov);
    Place();
}

void CameraFollowBase::ApplyDirectly() {
    // Takes the target as it stands; the auto focus transform is not read here. Without the Clear
    // after it, leftover velocities would push the camera off the target on the next smoothed
    // frame.
    _curArg->Copy(*_toArg);
    _transition.Clear();
    ApplyParameters();
    SetFov(_curArg->fov);
    Place();
}

void CameraFollowBase::SetFov(float fov) {
    if (engine::Camera* own = _camera.Get()) own->SetFieldOfView(fov);
    for (int i = static_cast<int>(_childrenCameras.size()) - 1; i >= 0; --i) {
        if (engine::Camera* c = _childrenCameras[static_cast<std::size_t>(i)].Get()) c->SetFieldOfView(fov);
    }
}

void CameraFollowBase::Place() {
    engine::Transform* t = _cameraTrs.Get();
    if (t == nullptr) return;
    // The shake shifts only the position. It is added to _cameraPos on the way out and never
    // stored there, so offsets do not build up over frames.
    t->SetPosition(_cameraPos + _shaker->offset());
    t->SetRotation(_cameraRotation);
}

engine::Quaternion CameraFollowBase::Look(engine::Vector3 forward) {
    // Normalizing first makes the cross product's length the sine of the angle to up, so the
    // threshold means a sine below 1e-6 whatever the camera distance. Callers handle a zero vector
    // before calling.
    const engine::Vector3 f = forward.Normalized();
    const bool alongUp = engine::Vector3::Cross(engine::Vector3::Up(), f).SqrMagnitude() < 1e-12f;
    return engine::Quaternion::LookRotation(forward, alongUp ? engine::Vector3::Forward() : engine::Vector3::Up());
}

// --- the two rigs ---------------------------------------------------------------------------

CameraMmoFollow* CameraMmoFollow::Get(engine::SceneObject* object) { return GetOrAdd<CameraMmoFollow>(object); }

void CameraMmoFollow::ApplyParameters() {
    const CameraFollowArg& a = *_curArg;
    pitchRotation = engine::Quaternion::AngleAxis(-a.pitchAngle, engine::Vector3::Right());
    yawRotation = engine::Quaternion::AngleAxis(a.yawAngle, engine::Vector3::Up());
    // Pitch tilts the up vector toward -z, then yaw swings it around y; the reverse order would
    // give another orbit. With pitch 60 and distance 10, yaw 0 gives (0, 5, -8.66), above and
    // behind the focus, and yaw 90 gives (-8.66, 5, 0).
    focusToCameraVector = RotateY(RotateX(engine::Vector3::Up(), -a.pitchAngle), a.yawAngle) * a.dist;
    _cameraPos = a.focusPos + focusToCameraVector;
    // At distance 0 there is no direction to look along, so the rotation falls back to identity
    // and lookRotation keeps its last value.
    if (focusToCameraVector.SqrMagnitude() == 0.0f) {
        _cameraRotation = engine::Quaternion::Identity();
    } else {
        lookRotation = _cameraRotation = Look(-focusToCameraVector);
    }
}

CameraCurveFollow* CameraCurveFollow::Get(engine::SceneObject* object) { return GetOrAdd<CameraCurveFollow>(object); }

void CameraCurveFollow::ApplyParameters() {
    const CameraFollowArg& a = *_curArg;
    // Taking the focus's x keeps the radial vector in the y-z plane, square to the cylinder's
    // axis. It has to precede the subtraction, or sliding along x would tilt the camera's up
    // direction.
    _pivot.x = a.focusPos.x;
    pivotToFocusVector = (a.focusPos - _pivot).Normalized();
    pitchRotation = engine::Quaternion::AngleAxis(-a.pitchAngle, engine::Vector3::Right());
    yawRotation = engine::Quaternion::AngleAxis(a.yawAngle, engine::Vector3::Up());
    focusToCameraVector = RotateY(RotateX(pivotToFocusVector, -a.pitchAngle), a.yawAngle) * a.dist;
    _cameraPos = a.focusPos + focusToCameraVector;
    if (focusToCameraVector.SqrMagnitude() == 0.0f) {
        _cameraRotation = engine::Quaternion::Identity();
    } else {
        lookRotation = _cameraRotation = Look(-focusToCameraVector);
    }
}

// --- scene companions -----------------------------------------------------------------------

void CameraMmoFollowForEditor::Awake() {
    // Looked up but not added, and only here: without a rig on the object at this point,
    // LateUpdate does nothing.
    _curveFollow = engine::Ref<CameraMmoFollow>(GetComponent<CameraMmoFollow>());
    TakeCameraFov(*this);
    Resolve(focusPath_, focusTransform);
}

void CameraMmoFollowForEditor::LateUpdate() {
    Resolve(focusPath_, focusTransform);
    CameraMmoFollow* rig = _curveFollow.Get();
    engine::Transform* focus = focusTransform.Get();
    if (rig == nullptr || focus == nullptr) return;
    // Writes the rig's target each frame, so values scripts put there are replaced. The gliding
    // itself stays with the rig's LateUpdate.
    CameraFollowArg& to = *rig->toArg();
    FillTarget(*this, to);
    const engine::Vector3 p = focus->position();
    to.focusPos = {p.x, p.y + focusYOffset, p.z};
}

bool CameraMmoFollowForEditor::SetField(std::string_view name, const nlohmann::json& value) {
    bool known = false;
    const bool ok = SetCompanionField(*this, name, value, focusPath_, known);
    // A known field with a value of the wrong type reports false directly instead of being offered
    // to the base class.
    return known ? ok : Component::SetField(name, value);
}

void CameraCurveFollowForEditor::Awake() {
    _curveFollow = engine::Ref<CameraCurveFollow>(GetComponent<CameraCurveFollow>());
    TakeCameraFov(*this);
    Resolve(focusPath_, focusTransform);
    Resolve(pivotPath_, pivotTransform);
}

void CameraCurveFollowForEditor::LateUpdate() {
    Resolve(focusPath_, focusTransform);
    Resolve(pivotPath_, pivotTransform);
    CameraCurveFollow* rig = _curveFollow.Get();
    engine::Transform* focus = focusTransform.Get();
    engine::Transform* pivot = pivotTransform.Get();
    if (rig == nullptr || focus == nullptr || pivot == nullptr) return;
    const engine::Vector3 p = pivot->position();
    // Set on the rig directly, so pivot changes are not smoothed; they show the next time the rig
    // computes a pose.
    rig->SetPivot(p.y, p.z);
    CameraFollowArg& to = *rig->toArg();
    FillTarget(*this, to);
    const engine::Vector3 f = focus->position();
    engine::Vector3 v{0.0f, f.y - p.y, f.z - p.z};
    // Lengthens the radius instead of raising y, so the offset points away from the axis. With the
    // pivot at y 0, z 0, the focus at y 3, z 4 and an offset of 5, the length grows from 5 to 10
    // and the focus becomes y 6, z 8.
    v = v.Normalized() * (v.Magnitude() + focusYOffset);
    to.focusPos = {f.x, p.y + v.y, p.z + v.z};
}

bool CameraCurveFollowForEditor::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "pivotTransform") return Text(value, pivotPath_);
    bool known = false;
    const bool ok = SetCompanionField(*this, name, value, focusPath_, known);
    return known ? ok : Component::SetField(name, value);
}

}  // namespace Framework
