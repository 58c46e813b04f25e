/*
 * Moves, turns or aims objects by values that SetField fills from JSON by name. Where a component
 * has a Start, it captures what Update works from, so it has to run first. The rotators and the
 * drift add a step scaled by the frame time once their delay is over. The oscillators and the
 * rocking instead compute an absolute local pose from the shared clock and the captured one, so
 * errors do not add up, but whatever else writes that pose is overwritten. The last two kinds set
 * the world rotation.
 */
#include "presentation/TransformAnimators.h"

#include <cmath>
#include <limits>

#include "core/UIEventUtil.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "presentation/ArtistFields.h"

namespace Framework {

namespace {

using engine::Vector3;

// Stands for "no defined phase"; arithmetic carries it into the position, where HasNaN keeps it
// from reaching the transform.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The unit vector of an axis number; any other number gives the zero vector.
template <class E>
Vector3 Axis(E e) {
    switch (static_cast<std::int32_t>(e)) {
        case 0: return {1, 0, 0};
        case 1: return {0, 1, 0};
        case 2: return {0, 0, 1};
        default: return {};
    }
}

bool HasNaN(Vector3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

float Now() { return static_cast<float>(engine::Time::time()); }

// The whole passes of `length` in `a`, truncated toward zero. Counted as a float, so that a phase
// too large for an integer still has a defined count; a zero length or a count that is not
// finite gives NaN, which the callers turn into "stay put".
float Passes(float a, float length) {
    if (length == 0) return kNaN;
    const float q = a / length;
    return std::isfinite(q) ? std::trunc(q) : kNaN;
}

// fmod keeps the sign of n, so an odd negative count gives -1; comparing with 0 catches both
// signs.
bool IsOdd(float n) { return std::fmod(n, 2.0f) != 0; }

}  // namespace

// --- spin -----------------------------------------------------------------------------------

void RotateThisBase::Begin() {
    // Without the random switch, the offset set on the object stays and serves as the start angle.
    if (isOffsetRandom) offset = engine::Random::value() * 360;
    // The speeds are copied here, so one changed later does not alter the spin until Begin runs
    // again, although StartTurn reads the fields directly.
    rotationVector = {rotationSpeedX, rotationSpeedY, rotationSpeedZ};
}

Vector3 RotateThisBase::StartTurn() const {
    // Speeds (90, 0, -30) with offset 120 give (120, 0, 0).
    return {rotationSpeedX > 0 ? offset : 0, rotationSpeedY > 0 ? offset : 0, rotationSpeedZ > 0 ? offset : 0};
}

// The frame that uses up the delay still answers false, and its overshoot is dropped: a delay of
// 0.05 with frames of 0.02 goes to 0.03, 0.01 and -0.01, and the fourth call is the first to
// answer true.
bool RotateThisBase::DelayOver() {
    if (delayTime <= 0) {
        delayTime = 0;
        return true;
    }
    delayTime -= engine::Time::deltaTime();
    return false;
}

void RotateThisBase::Spin() {
    nowVector = rotationVector * engine::Time::deltaTime();
    transform().Rotate(nowVector);
}

bool RotateThisBase::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("rotationSpeedX", rotationSpeedX)("rotationSpeedY", rotationSpeedY)("rotationSpeedZ", rotationSpeedZ);
    f("delayTime", delayTime)("offset", offset)("isOffsetRandom", isOffsetRandom);
    // A name that the chain does not take goes on to the base class, so inherited fields stay
    // settable.
    return f.handled ? f.ok : Component::SetField(name, value);
}

void RotateThis_ForArtist::Start() {
    Begin();
    // The start turn does not wait for the delay, so a waiting object already shows its start
    // angle.
    transform().Rotate(StartTurn());
}

void RotateThis_ForArtist::Update() {
    if (DelayOver()) Spin();
}

// --- drift ----------------------------------------------------------------------------------

void MoveThis_ForArtist::Update() {
    const float dt = engine::Time::deltaTime();
    if (delayTime > 0) {
        delayTime -= dt;
        return;
    }
    // Self drifts along the object's own axes, so its rotation steers the drift; World ignores
    // that rotation.
    transform().Translate(Vector3{translationSpeedX, translationSpeedY, translationSpeedZ} * dt,
                          isLocalSpace ? engine::Space::Self : engine::Space::World);
}

bool MoveThis_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("translationSpeedX", translationSpeedX)("translationSpeedY", translationSpeedY)("translationSpeedZ", translationSpeedZ);
    f("isLocalSpace", isLocalSpace)("delayTime", delayTime);
    return f.handled ? f.ok : Component::SetField(name, value);
}

// --- local oscillation ----------------------------------------------------------------------

void VibrateThis_ForArtist::Start() {
    // A zero speed gives an endless (or NaN) time offset, and with it positions that are not
    // numbers: the object stays where it is.
    if (isOffsetRandom) {
        // A random time within one pass: lengths -1 and 3 with speed 2 give 0 to 2 seconds. The
        // absolute value keeps it from going negative when the speed is.
        offset = std::fabs(engine::Random::value() * (RightLength - LeftLength) / speed);
    } else if (offset == 0) {
        // Makes the motion pass through the origin at clock 0. With lengths -1 and 3 and speed 2
        // the offset is 0.5, the phase 1 of 4, and the position -1 + 0.25 * 4 = 0.
        offset = speed > 0 ? -LeftLength / speed : -RightLength / speed;
    }
    origin = transform().localPosition();
}

float VibrateThis_ForArtist::LinearV(float t) const {
    const float L = RightLength - LeftLength;
    float a = std::fabs(speed) * t;
    const float n = Passes(a, L);
    if (std::isnan(n)) return kNaN;
    // Only the part inside the current pass is left: a length of 4 and a distance of 5 give one
    // whole pass and a remainder of 1.
    a -= L * n;
    if (Wrap == MyWrapMode::Loop) return speed < 0 ? (L - a) / L : a / L;
    // Ping-pong reverses on every second pass. A positive speed starts rising and a negative one
    // falling, so in the example above a positive speed gives (4 - 1) / 4 = 0.75.
    const bool falling = (speed > 0 && IsOdd(n)) || (speed < 0 && !IsOdd(n));
    return falling ? (L - a) / L : a / L;
}

void VibrateThis_ForArtist::Update() {
    const Vector3 axis = Axis(direction);
    const float t = Now() + offset;
    // The curve receives the signed phase without any wrapping, so Wrap has no effect in this
    // mode.
    const float k = useCurve ? curve.Evaluate(t * speed) : LinearV(t);
    const Vector3 p = Vector3::Lerp(origin + axis * LeftLength, origin + axis * RightLength, k);
    if (!HasNaN(p)) transform().SetLocalPosition(p);
}

bool VibrateThis_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("direction", direction)("curve", curve)("useCurve", useCurve)("Wrap", Wrap)("speed", speed)("offset", offset);
    f("RightLength", RightLength)("LeftLength", LeftLength)("isOffsetRandom", isOffsetRandom);
    return f.handled ? f.ok : Component::SetField(name, value);
}

// --- world-range oscillation ----------------------------------------------------------------

namespace {

// Points into v itself, so the caller can read or write the chosen coordinate; it is valid only as
// long as v. An unknown axis gives null, and the callers then leave the position at its origin.
float* Coordinate(Vector3& v, std::int32_t axis) {
    switch (axis) {
        case 0: return &v.x;
        case 1: return &v.y;
        case 2: return &v.z;
        default: return nullptr;
    }
}

}  // namespace

void VibrateInWorld_ForArtist::Start() {
    origin = transform().localPosition();
    const float* c = Coordinate(origin, static_cast<std::int32_t>(direction));
    originV = c != nullptr ? *c : 0;
    // The range is compared with the local coordinate. A start outside it is logged but not
    // clamped, and the formulas in LinearV assume a start inside.
    if (originV < RangeDown || originV > RangeUp) {
        engine::Debug::LogError(UIEventUtil::GetGOPath(&sceneObject()) + ":起始点必须在RangeDown和RangeUp之间！！！");
    }
}

float VibrateInWorld_ForArtist::LinearV(float t) const {
    const float L = RangeUp - RangeDown;
    // U and D are the distances from the start up to the top and down to the bottom; together they
    // make L. The examples below use a range of 0 to 10 and a start of 4, so U is 6 and D is 4.
    const float U = RangeUp - originV;
    const float D = originV - RangeDown;
    const float A = std::fabs(speed) * t;
    const float n = Passes(A, L);
    if (std::isnan(n)) return kNaN;
    if (Wrap == MyWrapMode::Loop) {
        const float a = A - L * n;
        // Rising past the top re-enters at the bottom: 7 travelled gives 7 - 6 = 1. Falling
        // mirrors this, and 5 travelled gives 10 - 1 = 9.
        if (speed > 0) return a < U ? D + a : a - U;
        return a < D ? D - a : L - (a - D);
    }
    // A round trip is two passes, so only whole pairs are removed: 27 travelled is two passes, one
    // pair, which leaves 7.
    const float a = A - 2 * L * std::trunc(n / 2);
    if (speed > 0) {
        if (a < U) return D + a;
        // Up to the top, down the whole range, then up again towards the start: 7 gives 10 - 1 =
        // 9, and 17 gives 1.
        return a < U + L ? L - (a - U) : a - U - L;
    }
    if (a < D) return D - a;
    // The same trip begun downwards: 10 gives 6 on the way up, and 15 gives 4 + 20 - 15 = 9 on the
    // way down again.
    return a < L + D ? a - D : D + 2 * L - a;
}

void VibrateInWorld_ForArtist::Update() {
    // Works on a copy, so origin keeps the start position and the other two coordinates stay at
    // their start values.
    Vector3 p = origin;
    float* c = Coordinate(p, static_cast<std::int32_t>(direction));
    if (c != nullptr) *c = RangeDown + LinearV(Now());
    if (!HasNaN(p)) transform().SetLocalPosition(p);
}

bool VibrateInWorld_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("direction", direction)("Wrap", Wrap)("RangeUp", RangeUp)("RangeDown", RangeDown)("speed", speed);
    return f.handled ? f.ok : Component::SetField(name, value);
}

// --- rocking --------------------------------------------------------------------------------

void SceneFloatRotate_ForArtist::Start() {
    startAngle = transform().localEulerAngles();
    // Spreads the speed by half of speedRandom either way: 1 with 0.4 ends between 0.8 and 1.2.
    // The field itself changes, so running Start again would add a second spread.
    if (speedRandom != 0) speed += (engine::Random::value() - 0.5f) * speedRandom;
}

void SceneFloatRotate_ForArtist::Update() {
    const float k = curve.Evaluate(Now() * speed);
    // Built from the start angles each time, so the rocking does not accumulate; endAngle scales
    // the curve and is added to the start.
    transform().SetLocalEulerAngles(startAngle + Axis(direct) * (endAngle * k));
}

bool SceneFloatRotate_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("direct", direct)("curve", curve)("endAngle", endAngle)("speed", speed)("speedRandom", speedRandom);
    return f.handled ? f.ok : Component::SetField(name, value);
}

// --- fixed world rotation -------------------------------------------------------------------

void FixedWorldRotation_ForArtist::Start() {
    _trans = engine::Ref<engine::Transform>(&transform());
    // The switch keeps the rotation for the editor's preview only; the game always runs.
    if (!runInPlayingMode) SetEnabled(false);
}

void FixedWorldRotation_ForArtist::Update() {
    _rotation = engine::Quaternion::Euler(xRotation, yRotation, zRotation);
    // Written on every update, so a turn taken over from a parent is replaced.
    if (engine::Transform* t = _trans.Get()) t->SetRotation(_rotation);
}

bool FixedWorldRotation_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("runInPlayingMode", runInPlayingMode)("xRotation", xRotation)("yRotation", yRotation)("zRotation", zRotation);
    return f.handled ? f.ok : Component::SetField(name, value);
}

// --- facing the camera ----------------------------------------------------------------------

void LookAtCamera_ForArtist::SetRotOffsetDegree(float degree) {
    // The angle and both quaternions must change together. SetField stores only the angle, and
    // Start calls this to build the quaternions from it.
    offsetDegree = degree;
    _offsetYRotation = engine::Quaternion::Euler(0, degree, 0);
    _offsetXRotation = engine::Quaternion::Euler(degree, 0, 0);
}

void LookAtCamera_ForArtist::Start() {
    _trans = engine::Ref<engine::Transform>(&transform());
    engine::Camera* camera = engine::Camera::main();
    // The camera is looked up once; with neither one found, Update leaves the rotation alone.
    if (camera == nullptr) camera = engine::Camera::current();
    _cameraToLookAt = engine::Ref<engine::Transform>(camera != nullptr ? &camera->transform() : nullptr);
    SetRotOffsetDegree(offsetDegree);
}

void LookAtCamera_ForArtist::Update() {
    engine::Transform* camera = _cameraToLookAt.Get();
    engine::Transform* me = _trans.Get();
    if (camera == nullptr || me == nullptr) return;
    _cameraPos = camera->position();
    _mePos = me->position();
    engine::Quaternion offsetRotation = engine::Quaternion::Identity();
    switch (followMode) {
        case FollowMode::Billboard: break;
        case FollowMode::XZ_Y:
            // Levelling the camera to the object's height leaves a turn about the vertical only:
            // camera (3, 5, 4) and object (0, 1, 0) look along (3, 0, 4).
            _cameraPos.y = _mePos.y;
            offsetRotation = _offsetXRotation;
            break;
        case FollowMode::YZ_X:
            // Drops the sideways part, so the object only tilts: the same positions look along (0,
            // 4, 4).
            _cameraPos.x = _mePos.x;
            offsetRotation = _offsetYRotation;
            break;
        default: return;
    }
    // Flattening can make this zero too, as with a camera straight above in XZ_Y.
    _lookVector = _cameraPos - _mePos;
    // A camera standing at the object gives no direction to look in: keep the rotation.
    if (_lookVector.SqrMagnitude() == 0) return;
    _lookRotation = engine::Quaternion::LookRotation(_lookVector);
    // Multiplied on the right, the offset turns about the object's own axes after it has been
    // aimed.
    me->SetRotation(_lookRotation * offsetRotation);
}

bool LookAtCamera_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("offsetDegree", offsetDegree)("followMode", followMode);
    return f.handled ? f.ok : Component::SetField(name, value);
}

}  // namespace Framework

// --- spin with reset ------------------------------------------------------------------------

void RotateThisEx_ForArtist::setOriginalRotation() {
    originalRotation = StartTurn();
    transform().Rotate(originalRotation);
}

void RotateThisEx_ForArtist::onReset() {
    // The absolute rotation must come first, or the start turn would be added to the spin so far.
    // Begin is not run again, so the offset stays the same.
    transform().SetRotation(originalQua);
    setOriginalRotation();
}

void RotateThisEx_ForArtist::Start() {
    // Taken before the start turn; otherwise a reset would apply that turn twice.
    originalQua = transform().rotation();
    Begin();
    setOriginalRotation();
}

void RotateThisEx_ForArtist::Update() {
    if (!DelayOver()) return;
    // A one-time request: the flag is lowered as it is served, and one raised during the delay
    // waits until the delay is over.
    if (isReset) {
        isReset = false;
        onReset();
    }
    Spin();
}

bool RotateThisEx_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("isReset", isReset);
    return f.handled ? f.ok : RotateThisBase::SetField(name, value);
}
