/*
 * Turns each frame's mouse input into changes of the object's transform, with separate behaviour
 * for cameras and other objects. Start decides which applies, so a Camera added later goes
 * unnoticed. Update pans, zooms and orbits in that order, and one frame can do all three.
 */
#include "world/MouseOrbit_ForEditor.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Transform.h"

namespace Framework {

using engine::Input;
using engine::Quaternion;
using engine::Space;
using engine::Vector3;

void MouseOrbit_ForEditor::Start() { _isCamera = GetComponent<engine::Camera>() != nullptr; }

void MouseOrbit_ForEditor::Update() {
    engine::Transform& t = transform();
    const float mx = Input::GetAxis("Mouse X");
    const float my = Input::GetAxis("Mouse Y");
    if (Input::GetMouseButton(0)) {
        Vector3 d{mx * MovingSpeed, 0, my * MovingSpeed};
        if (_isCamera) d = -d;
        // Pans in the ground plane: turned by the yaw alone, so a pitched camera does not dive.
        t.SetPosition(t.position() + Quaternion::Euler(0, t.eulerAngles().y, 0) * d);
    }
    const float scroll = Input::GetAxis("Mouse ScrollWheel");
    if (scroll != 0) {
        if (_isCamera) {
            t.SetPosition(t.position() + t.forward() * (scroll * ZoomSpeed));
            // Shrinking the distance by the step just taken keeps the orbit point still: a scroll
            // of 0.1 at speed 10 moves 1 forward, and 5 becomes 4.
            distance -= scroll * ZoomSpeed;
        } else {
            const float s = -scroll / 5;
            t.SetLocalScale(t.localScale() + Vector3{s, s, s});
        }
    }
    if (Input::GetMouseButton(1)) {
        const float rx = mx * RotateSpeed, ry = my * RotateSpeed;
        if (_isCamera) {
            // The focus must be taken before the turns, which change the forward axis used to step
            // back from it.
            const Vector3 focus = t.position() + t.forward() * distance;
            t.Rotate(Vector3::Up(), rx, Space::World);
            t.Rotate(Vector3::Right(), -ry, Space::Self);
            t.SetPosition(focus - t.forward() * distance);
        } else {
            t.Rotate(Vector3::Up(), -rx, Space::Self);
            t.Rotate(Vector3::Right(), ry, Space::Self);
        }
    }
}

}  // namespace Framework
