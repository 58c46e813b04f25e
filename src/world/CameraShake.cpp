/*
 * Produces a per-frame camera offset that fades while a timer runs. Shake loads the timer, mode
 * and strength; each StepOffset call counts the time down, derives a new offset from the mode and
 * shrinks the strength. The caller adds offset() to its own position and keeps stepping while
 * isShaking() holds, including the closing step that returns the offset to zero.
 */
#include "world/CameraShake.h"

#include <stdexcept>

#include "engine/Random.h"
#include "engine/Time.h"

namespace Framework {

namespace {
int Sign() { return engine::Random::value() >= 0.5f ? 1 : -1; }
}  // namespace

void CameraShake::Clear() {
    _shakeRestTime = 0.0f;
    _offset = engine::Vector3{};
}

void CameraShake::Shake(float lifeTime, float magnitude, ShakeMode shakeMode, float shakeMagnitudeDecreaseRate) {
    _shakeJustDone = false;
    _shakeMagnitude = magnitude;
    _shakeLifeTime = lifeTime;
    _shakeRestTime = lifeTime;
    _shakeMode = shakeMode;
    _shakeMagnitudeDecreaseRate = shakeMagnitudeDecreaseRate;
    if (shakeMode != ShakeMode::Sphere) {
        _factorTransformX = Sign();
        _factorTransformY = Sign();
    }
}

void CameraShake::StepOffset() {
    if (_shakeRestTime <= 0.0f) {
        // The zero offset after the last shaking step: the rig has placed the camera once more.
        _offset = engine::Vector3{};
        _shakeJustDone = false;
        return;
    }
    engine::Transform* camera = _cameraTrs.Get();
    // Checked before the countdown, so a throw uses up no shake time.
    if (_shakeMode != ShakeMode::Sphere && camera == nullptr) {
        throw std::logic_error("CameraShake.StepOffset: a directional shake needs a live camera transform");
    }
    // With a life of 0.1 and frames of 0.04 the rest goes 0.06, 0.02, -0.02: three shaking steps,
    // then one that zeroes the offset.
    _shakeRestTime -= engine::Time::deltaTime();
    if (_shakeRestTime <= 0.0f) _shakeJustDone = true;
    const float m = _shakeMagnitude;
    switch (_shakeMode) {
        case ShakeMode::Sphere:
            _offset = engine::Random::insideUnitSphere() * m;
            break;
        case ShakeMode::Horizonal:
            _offset = camera->right() * static_cast<float>(_factorTransformX) * m;
            _factorTransformX = -_factorTransformX;
            break;
        case ShakeMode::Vertical:
            _offset = camera->up() * static_cast<float>(_factorTransformY) * m;
            _factorTransformY = -_factorTransformY;
            break;
        case ShakeMode::Screen:
            _offset = camera->right() * static_cast<float>(_factorTransformX) * m +
                      camera->up() * static_cast<float>(_factorTransformY) * m;
            _factorTransformX = -_factorTransformX;
            _factorTransformY = -_factorTransformY;
            break;
    }
    // Decay is per step, not per second. From 0.2 at rate 0.1 it takes 14 steps to reach about
    // 0.046, which then holds until the time runs out.
    if (m > 0.05f) _shakeMagnitude = m * (1.0f - _shakeMagnitudeDecreaseRate);
}

}  // namespace Framework
