/*
 * Carries a screen point into a rectangle's own space by casting a ray and meeting it with the
 * rectangle's plane. The functions form a chain: the containment test asks for the local point,
 * that asks for the world point, and that asks for the ray. A miss comes back up the chain as
 * false, and no state is kept between calls.
 */
#include "engine/RectTransformUtility.h"

#include <cmath>

#include "engine/Camera.h"
#include "engine/RectTransform.h"

namespace engine {

namespace {
// How far in front of an overlay the ray of no camera starts.
constexpr float kOverlayRayStart = 100.0f;
}  // namespace

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 screenPoint) {
    if (cam == nullptr) return {{screenPoint.x, screenPoint.y, -kOverlayRayStart}, {0, 0, 1}};
    const float nearZ = cam->nearClipPlane();
    const Vector3 a = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, nearZ});
    // The second point lies one unit deeper under the same pixel, so the difference gives the view
    // direction there without asking which projection the camera uses.
    const Vector3 b = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, nearZ + 1.0f});
    return {a, (b - a).Normalized()};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
    worldPoint = Vector3::Zero();
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    const Vector3 normal = rect.rotation() * Vector3{0, 0, -1};
    const float denom = Vector3::Dot(ray.direction, normal);
    // denom is the cosine of the angle between ray and normal. Near zero the ray skims the plane
    // and the division below would blow up.
    if (std::fabs(denom) < 1e-6f) return false;
    // With no camera and an unrotated rectangle at z 0, the dot product is -100 and denom is -1,
    // so t is 100 and the hit lands on z 0.
    const float t = Vector3::Dot(rect.position() - ray.origin, normal) / denom;
    if (!(t >= 0.0f) || !std::isfinite(t)) return false;
    worldPoint = ray.origin + ray.direction * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
    localPoint = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    const Vector3 local = rect.InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    return rect.rect().Contains(local);
}

}  // namespace engine
