/*
 * Maps flat x/z positions onto ground bent into a cylinder and turns objects to match.
 * CurveSurface holds a curve given by SetCurveInfo; SetCameraPitchAngle and then SetFocus produce
 * the angles that the sky and sprite components read from the shared instance in each Update.
 * AutoOnCurveGround works from a separate curve, read from scene objects in Awake and applied in
 * OnEnable. The billboard component needs only the camera.
 */
#include "world/CurveSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/SceneObject.h"

namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// Degrees between two vectors; a vector of length 1e-5 or less counts as zero (angle 90).
float VectorAngle(engine::Vector3 a, engine::Vector3 b) {
    const float d = engine::Vector3::Dot(a.Normalized(), b.Normalized());
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives no
    // number, hence the clamp.
    return std::acos(std::clamp(d, -1.0f, 1.0f)) * kRadToDeg;
}

bool IsNumber(float v) { return !std::isnan(v); }

// The curve AutoOnCurveGround read from the scene: shared by every instance for the run.
struct GroundCurve {
    // Zero means not read yet, and Awake tests for exactly that.
    float radius = 0.0f;
    std::string sceneName;
    float radiusSquare = 0.0f;
    engine::Vector3 pivotPos{};
    engine::Vector3 upVec{};
};

GroundCurve& Ground() {
    static GroundCurve curve;
    return curve;
}

// The text between the first "_" and the next one, as a decimal integer; 0 when missing or bad.
int RadiusFromName(const std::string& name) {
    const auto first = name.find('_');
    if (first == std::string::npos) return 0;
    // Both underscores are needed: "a_120_b" gives 120, while "a_120" gives 0.
    const auto second = name.find('_', first + 1);
    if (second == std::string::npos) return 0;
    const std::string digits = name.substr(first + 1, second - first - 1);
    if (digits.empty()) return 0;
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so the end check rejects text such as
    // "12x". The range check keeps the value within int where long is wider.
    if (end == nullptr || *end != '\0' || value > 1000000000L || value < -1000000000L) return 0;
    return static_cast<int>(value);
}

// One slot for all SkyRotation components: the last one started fills it, and each Update turns
// that transform.
engine::Ref<engine::Transform>& SkyTransform() {
    static engine::Ref<engine::Transform> sky;
    return sky;
}

}  // namespace

// --- the shared curve -----------------------------------------------------------------------

void CurveSurface::SetCurveInfo(float radius, float pivotY, float pivotZ) {
    _pivotPos.y = pivotY;
    _pivotPos.z = pivotZ;
    // Its length is the radius, not 1, which is harmless to the angles since VectorAngle
    // normalizes both inputs. With radius 0 it is a zero vector and the angle is 90.
    _upVec = {0.0f, radius, 0.0f};
    _radius = radius;
    _radiusSquare = radius * radius;
}

void CurveSurface::ClearCurveInfo() {
    _pivotPos = {};
    _radius = 0.0f;
    _radiusSquare = 0.0f;
    _cameraPitchAngle = kUnset;
    _focusPitchAngle = kUnset;
    _lookAtCameraAngle = kUnset;
}

void CurveSurface::SetFocus(float x, float y, float z) {
    _focusPos = {x, y, z};
    _focusPitchAngle = CalculateRotation(x, y, z);
    // The camera pitch is read at this moment, so a later SetCameraPitchAngle shows only after the
    // next SetFocus. Focus pitch 10 and camera pitch 30 give 70.
    _lookAtCameraAngle = _focusPitchAngle - _cameraPitchAngle + 90.0f;
}

float CurveSurface::CalculateY(float /*x*/, float z) const {
    const float dz = z - _pivotPos.z;
    // With radius 100 and the pivot at y -100, z 0, a z of 60 gives √(10000 − 3600) − 100 = -20.
    return std::sqrt(_radiusSquare - dz * dz) + _pivotPos.y;
}

float CurveSurface::CalculateRotation(float x, float y, float z) {
    // Keeps the pivot level with the point along the axis, which is why this method is not const.
    // The angle does not depend on x.
    _pivotPos.x = x;
    const engine::Vector3 radial{0.0f, y - _pivotPos.y, z - _pivotPos.z};
    const float angle = VectorAngle(_upVec, radial);
    // VectorAngle gives 0 to 180 without a side, so the sign comes from z. A radial vector of (0,
    // 80, 60) gives about 36.9, and at z -60 the result is -36.9.
    return z < 0.0f ? -angle : angle;
}

engine::Vector3 CurveSurface::CalcaluteHeadPos(float yOffset, float x, float y, float z) const {
    const engine::Vector3 n = engine::Vector3{0.0f, y - _pivotPos.y, z - _pivotPos.z}.Normalized();
    return engine::Vector3{x, y, z} + n * yOffset;
}

float CurveSurface::SetPos(engine::Transform* transform, float x, float z) const {
    const float y = CalculateY(x, z);
    if (!IsNumber(x) || !IsNumber(y) || !IsNumber(z)) return kOffCurve;
    // A null or destroyed transform skips only the move; the height is still returned, so the call
    // also works as a plain query.
    if (transform != nullptr && !transform->IsDestroyed()) transform->SetPosition({x, y, z});
    return y;
}

engine::Vector3 CurveSurface::SetPosAndCalcaluteHeadPos(engine::Transform* transform, float yOffset, float x, float z) const {
    const float y = SetPos(transform, x, z);
    // Off the curve y is -99999 here and still enters the sum, so the caller gets a point near
    // that height, not a separate error value.
    return CalcaluteHeadPos(yOffset, x, y, z);
}

// --- scenery on the ground ------------------------------------------------------------------

float AutoOnCurveGround::radius() { return Ground().radius; }
engine::Vector3 AutoOnCurveGround::pivotPos() { return Ground().pivotPos; }
void AutoOnCurveGround::ResetForTesting() { Ground() = GroundCurve{}; }

void AutoOnCurveGround::Awake() {
    GroundCurve& g = Ground();
    // The first instance to read a nonzero radius fixes the curve for the others; until then each
    // Awake tries again.
    if (g.radius != 0.0f) return;
    engine::SceneObject* core = engine::SceneObject::Find("rotate_core");
    if (core == nullptr) return;
    if (engine::Transform* parent = core->transform().parent()) {
        g.radius = static_cast<float>(RadiusFromName(parent->sceneObject().GetName()));
    }
    g.sceneName = sceneObject().scene().name();
    if (g.radius > 0.0f) g.radiusSquare = g.radius * g.radius;
    engine::Debug::Log("radius:" + std::to_string(static_cast<int>(g.radius)));
    g.upVec = {0.0f, g.radius, 0.0f};
    // The name is rebuilt from the parsed number, so radius 120 looks for "rotate_core_120".
    // Without such an object the pivot keeps its value, at first the origin.
    if (engine::SceneObject* pivot = engine::SceneObject::Find("rotate_core_" + std::to_string(static_cast<int>(g.radius)))) {
        g.pivotPos = pivot->transform().position();
    }
}

void AutoOnCurveGround::OnEnable() {
    GroundCurve& g = Ground();
    // Relies on Awake having read the curve; without a positive radius the object stays where it
    // was placed.
    if (!(g.radius > 0.0f)) return;
    engine::Vector3 p = transform().position();
    const float dz = p.z - g.pivotPos.z;
    const float under = g.radiusSquare - dz * dz;
    // Off the cylinder the height has no value: leave the object where it is.
    if (under < 0.0f) return;
    p.y = std::sqrt(under) + g.pivotPos.y;
    // With equal x the vector below lies in the y-z plane, so its length is the distance from the
    // axis.
    g.pivotPos.x = p.x;
    engine::Vector3 v = p - g.pivotPos;
    // Lengthens the radial vector instead of raising y, so the object stands off at right angles
    // to the surface: radius 100 and height 5 give length 105.
    v = v.Normalized() * (v.Magnitude() + heightOffGround);
    p = g.pivotPos + v;
    transform().SetPosition(p);
    if (updateRotation) {
        const float angle = VectorAngle(g.upVec, v);
        // Sets a pure turn about x, replacing any yaw or roll the object had.
        transform().SetRotation(engine::Quaternion::AngleAxis(p.z < 0.0f ? -angle : angle, engine::Vector3::Right()));
    }
}

bool AutoOnCurveGround::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "heightOffGround") {
        // A known name with the wrong JSON type is refused and the field keeps its value; unknown
        // names go to the base class.
        if (!value.is_number()) return false;
        heightOffGround = value.get<float>();
        return true;
    }
    if (name == "updateRotation") {
        if (!value.is_boolean()) return false;
        updateRotation = value.get<bool>();
        return true;
    }
    return Component::SetField(name, value);
}

// --- sky and sprites ------------------------------------------------------------------------

void SkyRotation::Start() { SkyTransform() = engine::Ref<engine::Transform>(&transform()); }

void SkyRotation::Update() {
    const float angle = CurveSurface::Instance().GetFocusPitchAngle();
    engine::Transform* sky = SkyTransform().Get();
    // The unset value is stored and returned unchanged, so comparing floats for equality works
    // here.
    if (angle == CurveSurface::kUnset || sky == nullptr) return;
    sky->SetRotation(engine::Quaternion::AngleAxis(angle, engine::Vector3::Right()));
}

float KeepRotationWithFocus::pitchOffset = 0.0f;

void KeepRotationWithFocus::Start() { _trs = engine::Ref<engine::Transform>(&transform()); }

void KeepRotationWithFocus::Update() {
    const float look = CurveSurface::Instance().GetLookAtCameraAngle();
    engine::Transform* t = _trs.Get();
    if (look == CurveSurface::kUnset || t == nullptr) return;
    engine::Vector3 e = t->eulerAngles();
    // Only x is replaced. A look angle of 70 with offset 0 gives 70 for a sprite at y 0 and -70
    // for one at y 180.
    e.x = look - pitchOffset;
    // As the other clients do: this holds for every y above 170, not only near 180.
    if (180.0f - std::fabs(e.y) < 10.0f) e.x = -e.x;
    t->SetEulerAngles(e);
}

LookAtCameraForFocus* LookAtCameraForFocus::Get(engine::SceneObject* object) {
    if (object == nullptr || object->IsDestroyed()) return nullptr;
    // Reusing an attached component keeps repeated calls from stacking several on one object.
    if (auto* c = object->GetComponent<LookAtCameraForFocus>()) return c;
    return object->AddComponent<LookAtCameraForFocus>();
}

void LookAtCameraForFocus::Start() {
    _trans = engine::Ref<engine::Transform>(&transform());
    engine::Camera* camera = engine::Camera::main();
    // The camera is chosen once, at start. With neither a main nor a current one the reference
    // stays empty and Update does nothing.
    if (camera == nullptr) camera = engine::Camera::current();
    if (camera != nullptr) {
        _cameraToLookAt = engine::Ref<engine::Transform>(&camera->transform());
        _cameraHalfFov = camera->fieldOfView() / 2.0f;
    }
    _offsetYRotation = engine::Quaternion::AngleAxis(180.0f, engine::Vector3::Up());
}

void LookAtCameraForFocus::Update() {
    engine::Transform* cam = _cameraToLookAt.Get();
    engine::Transform* me = _trans.Get();
    if (cam == nullptr || me == nullptr) return;
    engine::Camera* main = engine::Camera::main();
    if (main != nullptr && main->orthographic()) {
        // An orthographic view has one direction for the whole picture, so copying the camera's
        // angles is enough and positions do not matter.
        me->SetEulerAngles(main->transform().eulerAngles());
        return;
    }
    _cameraPos = cam->position();
    _mePos = me->position();
    _lookVector = {0.0f, _cameraPos.y - _mePos.y, _cameraPos.z - _mePos.z};
    // When the camera's z is level with the object's or greater and the object is near the view
    // axis, a slightly negative z stops the billboard from flipping round. With a half angle of
    // 30, an object 20 degrees off the axis is held and one at 40 is not.
    if (_lookVector.z >= 0.0f && VectorAngle(cam->forward(), -_lookVector) < _cameraHalfFov) _lookVector.z = -0.001f;
    _lookRotation = engine::Quaternion::LookRotation(_lookVector, engine::Vector3::Up());
    // The added half turn about up points the object's back, not its forward axis, at the camera.
    me->SetRotation(_lookRotation * _offsetYRotation);
}
