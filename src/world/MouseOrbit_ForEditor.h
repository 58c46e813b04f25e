// A mouse-driven viewer for the editor: the left button pans, the wheel zooms, the right button
// orbits. A camera moves against the mouse, zooms along its forward axis and orbits the point
// `distance` ahead of it; any other object moves with the mouse, scales with the wheel and turns
// in place. Reads the engine's axes "Mouse X", "Mouse Y" and "Mouse ScrollWheel". Main thread only.
#pragma once

#include "engine/Component.h"

namespace Framework {

class MouseOrbit_ForEditor : public engine::Component {
    KIV_TYPE(MouseOrbit_ForEditor, engine::Component, "Framework.MouseOrbit_ForEditor")

    float ZoomSpeed = 10;
    float MovingSpeed = 0.5f;
    float RotateSpeed = 1;
    float distance = 5;

    bool isCamera() const { return _isCamera; }

    void Start() override;
    void Update() override;

private:
    bool _isCamera = false;
};

}  // namespace Framework
