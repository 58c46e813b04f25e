// Conversions between screen points and the plane of a user-interface rectangle. A camera of
// null stands for a screen-space overlay: screen pixels are world units there and the view looks
// along +z. Main thread only.
#pragma once

#include "engine/Math.h"

namespace engine {

class Camera;
class RectTransform;

struct Ray {
    Vector3 origin{};
    Vector3 direction{0, 0, 1};  // unit length
};

class RectTransformUtility {
public:
    RectTransformUtility() = delete;

    // The ray from the camera through the screen point (from the near plane on); for no camera
    // the ray along +z through (x, y) from in front of the overlay.
    static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
    // Where that ray meets the rectangle's plane. False, with worldPoint (0, 0, 0), when the ray
    // runs parallel to the plane or the plane lies behind the ray's start.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                                   Vector3& worldPoint);
    // The same point in the rectangle's local coordinates (x, y); (0, 0) on failure.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                                   Vector2& localPoint);
    // Whether the screen point falls inside the rectangle (left and bottom edges in, right and
    // top edges out).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam);
};

}  // namespace engine
