// Geometry helpers for the user-interface and camera code: float and position comparison with a
// fixed tolerance, angles on the 0..360 degree circle, surface normals, a camera's view size at a
// distance, one-component vector edits, rect-transform sizes per axis and conversions between
// world, screen and canvas points. Canvases are told apart only as overlay (render mode 0, screen
// pixels are world units) or not. Main thread only (engine objects and shared scratch values).
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Type.h"

namespace engine {
class Camera;
class Canvas;
class RectTransform;
}  // namespace engine

namespace Framework {

// Shared scratch values that let callers hand the engine a vector without building one. A caller
// must not keep using one across a call to code that might use it too.
class GlobalObject {
public:
    GlobalObject() = delete;

    static inline engine::Vector3 gVec3{};
    static inline engine::Vector3 g2Vec3{};
    static inline engine::Vector2 gVec2{};
    static inline std::vector<int> gIntList;
    static inline std::vector<float> gFloatList;
    static inline std::vector<std::string> gStringList;
    static inline std::string stringBuilder;

    // Stores (x, y, z) into gVec3 and returns a copy of it.
    static engine::Vector3 GetGlobalVector3(float x, float y, float z);
};

class GeometryUtil : public engine::Typed {
    KIV_TYPE(GeometryUtil, engine::Typed, "Framework.GeometryUtil")

    GeometryUtil() = delete;

    static constexpr float epsilon = 0.01f;

    // abs(f1 - f2) strictly below epsilon.
    static bool IsFloatEqual(float f1, float f2);
    static bool IsPosEqual(engine::Vector3 pos1, engine::Vector3 pos2);
    // (subtractor - subtrahend) and (a + b), wrapped into [0, 360).
    static float SubstractAngle(float subtractor, float subtrahend);
    static float AddAngle(float a, float b);

    // The unit normal (a - c) x (b - c); the zero vector for collinear points.
    static engine::Vector3 GetSurfaceNormalVec(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c);
    // The same on the first three corners: std::invalid_argument for no array, std::out_of_range
    // for fewer than three.
    static engine::Vector3 GetSurfaceNormalVec(const std::vector<engine::Vector3>* corners);

    // The angle in degrees, in [0, 90], between (to - from) seen from +z (z dropped) and the x
    // axis on its side (+x for a rightward or vertical direction, -x for a leftward one).
    static float CalculateAngleOfXAxis(engine::Vector3 from, engine::Vector3 to);

    // Height and width of the camera's view at distance z.
    static float GetViewHeight(float z, const engine::Camera& camera);
    static float GetViewWith(float z, const engine::Camera& camera);

    // A copy with component `direction` (0 x, 1 y, 2 z) replaced; std::out_of_range for another
    // index.
    static engine::Vector2 ChangeVector2(engine::Vector2 vector2, int direction, float newValue);
    static engine::Vector3 ChangeVector3(engine::Vector3 vector3, int direction, float newValue);

    // The world point under screenPos at the depth of the reference point in front of the camera.
    static engine::Vector3 ScreenTo3DWorldPoint(engine::Vector2 screenPos, const engine::Camera& worldCamera,
                                                engine::Vector3 refGOWorldPos);
    // Places a user-interface point over a world point: projects the world point through
    // worldCamera, shifts it by the offset and meets the plane of planeOfUI as uiCamera (null: an
    // overlay) sees it. False, with (0, 0, 0) written, when the ray misses the plane.
    static bool WorldTo2DCameraPoint(float worldPositionX, float worldPositionY, float worldPositionZ,
                                     const engine::Camera& worldCamera, const engine::RectTransform& planeOfUI,
                                     const engine::Camera* uiCamera, float screenOffsetX, float screenOffsetY,
                                     float& uiPointX, float& uiPointY, float& uiPointZ);

    static float GetWidth(const engine::RectTransform& rectTransform);
    static float GetHeight(const engine::RectTransform& rectTransform);
    // Axis 0 the width, 1 the height, anything else 0.
    static float GetSize(const engine::RectTransform& rectTransform, int axis);
    static engine::Vector2 GetSize(const engine::RectTransform& rectTransform);
    // Sizes under the current anchors. SetSize: axis 0 horizontal, 1 vertical, std::out_of_range
    // for another.
    static void SetWidth(engine::RectTransform& rectTransform, float value);
    static void SetHeight(engine::RectTransform& rectTransform, float value);
    static void SetSize(engine::RectTransform& rectTransform, int axis, float sizeValue);
    static void SetAnchorPosX(engine::RectTransform& rectTransform, float pos);
    static void SetAnchorPosY(engine::RectTransform& rectTransform, float pos);

    // Whether (point.x, point.y), in screen pixels, lies in rect. On an overlay canvas the test is
    // on GetSpaceRect: left and bottom edges inside, right and top edges outside.
    static bool RectContainsScreenPoint(engine::Vector3 point, const engine::Canvas& canvas,
                                        const engine::RectTransform& rect, const engine::Camera* camera);
    // rect's pivot in the local coordinates of the canvas's own rect transform; (0, 0) when the
    // conversion fails.
    static engine::Vector2 LocalToCanvasPos(const engine::RectTransform& rect, const engine::Canvas& canvas);
    // The screen position of rect's pivot.
    static engine::Vector2 LocalToScreenPos(const engine::RectTransform& rect, const engine::Canvas& canvas);
    // The point in rect's local coordinates under screenPos as uiCamera sees it; (0, 0) on failure.
    static engine::Vector2 ScreenToLocalPos(engine::Vector2 screenPos, const engine::RectTransform& rect,
                                            const engine::Camera* uiCamera);

    // rect's world position on an overlay canvas, else its projection through camera
    // (std::invalid_argument when there is no camera to project with).
    static engine::Vector3 GetSpacePos(const engine::RectTransform& rect, const engine::Canvas& canvas,
                                       const engine::Camera* camera);
    // rect's local rectangle moved to GetSpacePos and scaled by its world scale.
    static engine::Rect GetSpaceRect(const engine::Canvas& canvas, const engine::RectTransform& rect,
                                     const engine::Camera* camera);
};

}  // namespace Framework
