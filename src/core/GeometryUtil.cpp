/*
 * Converts between world, screen and canvas positions and supplies the small float, angle, vector
 * and size helpers around them. Pivot conversions go through ScreenPointOf, which takes the world
 * position directly on an overlay canvas and projects through a camera otherwise. GetSpacePos
 * feeds GetSpaceRect, which in turn decides the overlay hit test. Results are returned by value or
 * through references, and the one shared state written here is gVec3, overwritten by
 * GetGlobalVector3 and so by WorldTo2DCameraPoint.
 */
#include "core/GeometryUtil.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"

namespace Framework {

namespace {

using engine::Vector2;
using engine::Vector3;

// t wrapped onto [0, length].
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

// The unsigned angle in degrees between two vectors; 0 when either is (nearly) zero.
float Angle(Vector3 from, Vector3 to) {
    // The root of the multiplied squared lengths equals the product of both lengths. For (3, 4, 0)
    // and (1, 0, 0) it is 5, the cosine is 3 / 5 and the angle about 53.13 degrees.
    const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
    const float cosine = std::clamp(Vector3::Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(cosine) * engine::kRad2Deg;
}

bool IsOverlay(const engine::Canvas& canvas) { return canvas.renderMode() == engine::RenderMode::ScreenSpaceOverlay; }

// The screen point of rect's pivot: its world position on an overlay, else its projection.
Vector3 ScreenPointOf(const engine::RectTransform& rect, const engine::Canvas& canvas, const engine::Camera* camera) {
    // Returns before camera is looked at, so overlay callers may pass null.
    if (IsOverlay(canvas)) return rect.position();
    if (camera == nullptr) throw std::invalid_argument("a camera-space or world-space canvas needs a camera");
    return camera->WorldToScreenPoint(rect.position());
}

}  // namespace

Vector3 GlobalObject::GetGlobalVector3(float x, float y, float z) {
    // Overwrites the shared vector on each call; copies returned earlier keep their values.
    gVec3 = {x, y, z};
    return gVec3;
}

// Not transitive: 0 equals 0.006 and 0.006 equals 0.012, yet 0 and 0.012 differ. A NaN operand
// equals nothing, itself included.
bool GeometryUtil::IsFloatEqual(float f1, float f2) { return std::fabs(f1 - f2) < epsilon; }

// Compares axis by axis, not by distance: points 0.009 apart on all three axes are equal although
// they lie about 0.0156 apart.
bool GeometryUtil::IsPosEqual(Vector3 pos1, Vector3 pos2) {
    return IsFloatEqual(pos1.x, pos2.x) && IsFloatEqual(pos1.y, pos2.y) && IsFloatEqual(pos1.z, pos2.z);
}

// 10 - 350 gives -340; Repeat floors -340 / 360 to -1 and so adds one turn, giving 20.
float GeometryUtil::SubstractAngle(float subtractor, float subtrahend) { return Repeat(subtractor - subtrahend, 360.0f); }

float GeometryUtil::AddAngle(float a, float b) { return Repeat(a + b, 360.0f); }

// The order of a and b sets the facing. With c at the origin, a = (1, 0, 0) and b = (0, 1, 0) give
// (0, 0, 1); swapping a and b gives (0, 0, -1).
Vector3 GeometryUtil::GetSurfaceNormalVec(Vector3 a, Vector3 b, Vector3 c) {
    return Vector3::Cross(a - c, b - c).Normalized();
}

Vector3 GeometryUtil::GetSurfaceNormalVec(const std::vector<Vector3>* corners) {
    if (corners == nullptr) throw std::invalid_argument("GetSurfaceNormalVec: corners is null");
    // Checked here because the vector's operator[] does no bounds check. Corners after the third
    // are ignored.
    if (corners->size() < 3) {
        throw std::out_of_range("GetSurfaceNormalVec: index 2 is outside an array of " +
                                std::to_string(corners->size()) + " corners");
    }
    return GetSurfaceNormalVec((*corners)[0], (*corners)[1], (*corners)[2]);
}

float GeometryUtil::CalculateAngleOfXAxis(Vector3 from, Vector3 to) {
    const Vector3 d = to - from;
    const Vector3 flat{d.x, d.y, 0};
    // Choosing the axis on the direction's own side keeps the dot product from going negative,
    // hence the 90 degree limit. A direction of (-3, 4, 9) is flattened to (-3, 4, 0) and measured
    // against -x: about 53.13 degrees. Up and down give the same result, and points with equal x
    // and y give 0 through Angle's zero check.
    return Angle(flat, d.x >= 0 ? Vector3{1, 0, 0} : Vector3{-1, 0, 0});
}

float GeometryUtil::GetViewHeight(float z, const engine::Camera& camera) {
    // Half the height is the distance times the tangent of half the field of view. At 60 degrees
    // and z = -10 that is 10 * 2 * tan(30°), about 11.55; the sign of z does not matter.
    return std::fabs(z) * 2.0f * std::tan(camera.fieldOfView() * 0.5f * 0.017453292f);
}

float GeometryUtil::GetViewWith(float z, const engine::Camera& camera) { return GetViewHeight(z, camera) * camera.aspect(); }

// The vector arrives by value, so the caller's own stays unchanged: (1, 2) with direction 1 and
// value 5 returns (1, 5). Index 2 throws here but is valid in ChangeVector3.
Vector2 GeometryUtil::ChangeVector2(Vector2 vector2, int direction, float newValue) {
    switch (direction) {
        case 0: vector2.x = newValue; break;
        case 1: vector2.y = newValue; break;
        default: throw std::out_of_range("Vector2 index out of range: " + std::to_string(direction));
    }
    return vector2;
}

Vector3 GeometryUtil::ChangeVector3(Vector3 vector3, int direction, float newValue) {
    switch (direction) {
        case 0: vector3.x = newValue; break;
        case 1: vector3.y = newValue; break;
        case 2: vector3.z = newValue; break;
        default: throw std::out_of_range("Vector3 index out of range: " + std::to_string(direction));
    }
    return vector3;
}

Vector3 GeometryUtil::ScreenTo3DWorldPoint(Vector2 screenPos, const engine::Camera& worldCamera, Vector3 refGOWorldPos) {
    const engine::Transform& eye = worldCamera.transform();
    // Depth is measured along the viewing direction, not as straight-line distance. With the eye
    // at (0, 0, -10) looking along +z, a reference at (3, 4, 5) gives 15, whatever its x and y.
    const float depth = Vector3::Dot(refGOWorldPos - eye.position(), eye.forward());
    return worldCamera.ScreenToWorldPoint({screenPos.x, screenPos.y, depth});
}

bool GeometryUtil::WorldTo2DCameraPoint(float worldPositionX, float worldPositionY, float worldPositionZ,
                                        const engine::Camera& worldCamera, const engine::RectTransform& planeOfUI,
                                        const engine::Camera* uiCamera, float screenOffsetX, float screenOffsetY,
                                        float& uiPointX, float& uiPointY, float& uiPointZ) {
    const Vector3 s =
        worldCamera.WorldToScreenPoint(GlobalObject::GetGlobalVector3(worldPositionX, worldPositionY, worldPositionZ));
    Vector3 world;
    // The offset is added in screen space, before the plane is met, so the world distance it
    // causes depends on how uiCamera sees the plane.
    const bool ok = engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
        planeOfUI, {s.x + screenOffsetX, s.y + screenOffsetY}, uiCamera, world);
    // Written whether or not the plane was hit, so callers must test the return value before using
    // the point.
    uiPointX = world.x;
    uiPointY = world.y;
    uiPointZ = world.z;
    return ok;
}

float GeometryUtil::GetWidth(const engine::RectTransform& rectTransform) { return rectTransform.rect().width; }

float GeometryUtil::GetHeight(const engine::RectTransform& rectTransform) { return rectTransform.rect().height; }

float GeometryUtil::GetSize(const engine::RectTransform& rectTransform, int axis) {
    if (axis == 0) return GetWidth(rectTransform);
    if (axis == 1) return GetHeight(rectTransform);
    return 0.0f;
}

Vector2 GeometryUtil::GetSize(const engine::RectTransform& rectTransform) { return rectTransform.rect().size(); }

void GeometryUtil::SetWidth(engine::RectTransform& rectTransform, float value) {
    rectTransform.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, value);
}

void GeometryUtil::SetHeight(engine::RectTransform& rectTransform, float value) {
    rectTransform.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, value);
}

void GeometryUtil::SetSize(engine::RectTransform& rectTransform, int axis, float sizeValue) {
    // Must precede the cast, which turns the number straight into an Axis. GetSize answers 0 for
    // the same bad axis instead of throwing.
    if (axis != 0 && axis != 1) throw std::out_of_range("SetSize: axis must be 0 or 1, not " + std::to_string(axis));
    rectTransform.SetSizeWithCurrentAnchors(static_cast<engine::RectTransform::Axis>(axis), sizeValue);
}

void GeometryUtil::SetAnchorPosX(engine::RectTransform& rectTransform, float pos) {
    // The position is read first and written back whole, so the other component keeps its value.
    Vector2 p = rectTransform.anchoredPosition();
    p.x = pos;
    rectTransform.SetAnchoredPosition(p);
}

void GeometryUtil::SetAnchorPosY(engine::RectTransform& rectTransform, float pos) {
    Vector2 p = rectTransform.anchoredPosition();
    p.y = pos;
    rectTransform.SetAnchoredPosition(p);
}

Vector3 GeometryUtil::GetSpacePos(const engine::RectTransform& rect, const engine::Canvas& canvas,
                                  const engine::Camera* camera) {
    return ScreenPointOf(rect, canvas, camera);
}

engine::Rect GeometryUtil::GetSpaceRect(const engine::Canvas& canvas, const engine::RectTransform& rect,
                                        const engine::Camera* camera) {
    const engine::Rect r = rect.rect();
    const Vector3 p = GetSpacePos(rect, canvas, camera);
    const Vector3 s = rect.lossyScale();
    // The local rectangle is relative to the pivot, so its scaled corner is added to the pivot's
    // position. A pivot at (400, 300), a local rectangle (-50, -20, 100, 40) and scale 2 give
    // (300, 260, 200, 80).
    return {p.x + r.x * s.x, p.y + r.y * s.y, r.width * s.x, r.height * s.y};
}

bool GeometryUtil::RectContainsScreenPoint(Vector3 point, const engine::Canvas& canvas, const engine::RectTransform& rect,
                                           const engine::Camera* camera) {
    // Other canvases are tested by the engine through camera, so the edge rule below applies to
    // overlays alone.
    if (!IsOverlay(canvas)) {
        return engine::RectTransformUtility::RectangleContainsScreenPoint(rect, {point.x, point.y}, camera);
    }
    const engine::Rect r = GetSpaceRect(canvas, rect, camera);
    // Half-open ranges keep two rectangles that share an edge from both claiming a point on it:
    // with x from 300 to 500, 300 is inside and 500 outside.
    return r.xMin() <= point.x && point.x < r.xMax() && r.yMin() <= point.y && point.y < r.yMax();
}

Vector2 GeometryUtil::LocalToCanvasPos(const engine::RectTransform& rect, const engine::Canvas& canvas) {
    // The canvas's own camera serves both this projection and the conversion back below. A canvas
    // that is not an overlay and has no camera throws here.
    const Vector3 screen = ScreenPointOf(rect, canvas, canvas.worldCamera());
    const auto* canvasRect = dynamic_cast<const engine::RectTransform*>(&canvas.transform());
    // A canvas whose transform is not a RectTransform has no local rectangle to convert into, so
    // it also yields (0, 0).
    if (canvasRect == nullptr) return {};
    Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {screen.x, screen.y},
                                                                     canvas.worldCamera(), local);
    return local;
}

Vector2 GeometryUtil::LocalToScreenPos(const engine::RectTransform& rect, const engine::Canvas& canvas) {
    const Vector3 screen = ScreenPointOf(rect, canvas, canvas.worldCamera());
    return {screen.x, screen.y};
}

Vector2 GeometryUtil::ScreenToLocalPos(Vector2 screenPos, const engine::RectTransform& rect,
                                       const engine::Camera* uiCamera) {
    Vector2 local;
    // The success flag is dropped, so a caller cannot tell a failed conversion from a real hit on
    // the local origin.
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPos, uiCamera, local);
    return local;
}

}  // namespace Framework
