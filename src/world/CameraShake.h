// A decaying shake offset for a camera, stepped once a frame: a random point in a sphere, or a
// swing back and forth along the camera's right axis, up axis or both, by the full magnitude
// every frame. The magnitude shrinks by a fraction per frame until it reaches 0.05.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/Type.h"

namespace Framework {

enum class ShakeMode { Sphere = 0, Horizonal = 1, Vertical = 2, Screen = 3 };

class CameraShake : public engine::Typed {
    KIV_TYPE(CameraShake, engine::Typed, "Framework.CameraShake")

    static std::shared_ptr<CameraShake> New() { return std::make_shared<CameraShake>(); }

    void SetCameraTransform(engine::Transform* transform) { _cameraTrs = engine::Ref<engine::Transform>(transform); }
    // Rest time 0 and a zero offset; the done flag keeps its value.
    void Clear();
    bool isShaking() const { return _shakeRestTime > 0.0f || _shakeJustDone; }
    // Replaces a running shake. The two signs are drawn for every mode but Sphere, X first.
    void Shake(float lifeTime, float magnitude, ShakeMode shakeMode = ShakeMode::Sphere,
               float shakeMagnitudeDecreaseRate = 0.1f);
    // One frame. The step in which the time runs out sets the done flag and still shakes; the
    // step after it gives the zero offset and clears the flag. A directional mode needs a live
    // camera transform (std::logic_error otherwise).
    void StepOffset();

    engine::Vector3 offset() const { return _offset; }
    float restTime() const { return _shakeRestTime; }
    bool justDone() const { return _shakeJustDone; }
    float magnitude() const { return _shakeMagnitude; }

    std::string ToString() const { return GetType().FullName(); }

private:
    float _shakeMagnitude = 0.0f;
    float _shakeLifeTime = 0.0f;
    float _shakeRestTime = 0.0f;
    ShakeMode _shakeMode = ShakeMode::Sphere;
    bool _shakeJustDone = false;
    int _factorTransformX = 1;
    int _factorTransformY = 1;
    float _shakeMagnitudeDecreaseRate = 0.1f;
    engine::Vector3 _offset{};
    engine::Ref<engine::Transform> _cameraTrs;
};

}  // namespace Framework
