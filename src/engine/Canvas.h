// The root of a user-interface tree and how it is drawn: over the screen (overlay), in front of
// a camera, or in the world. Rendering is data: nothing is drawn. Main thread only.
//
// A root canvas drawn over the screen or in front of a camera drives its own rectangle in the
// user-interface phase of every frame: the rectangle is the screen (or the camera's pixel
// rectangle) divided by the scale factor, so one canvas unit covers `scaleFactor` pixels. Over
// the screen the rectangle's centre sits at the screen's centre and world units are pixels; in
// front of a camera it faces the camera `planeDistance` units away and fills its view.
#pragma once

#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"

namespace engine {

class Graphic;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
    KIV_TYPE(Canvas, Component, "Engine.Canvas")

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    // The camera of a camera-space or world-space canvas; none for an overlay.
    Camera* worldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* camera) { worldCamera_ = Ref<Camera>(camera); }

    // Pixels per canvas unit (positive; other values are ignored). Changing it, the reference
    // pixels per unit or pixel-perfect rebuilds the meshes of the graphics below.
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float v);
    // Sprite pixels that make one canvas unit at pixels-per-unit 1 (positive).
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v);
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float v) { planeDistance_ = v; }
    bool pixelPerfect() const { return pixelPerfect_; }
    void SetPixelPerfect(bool v);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int v) { sortingOrder_ = v; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { overrideSorting_ = v; }

    // No enabled canvas above it.
    bool isRootCanvas() const;
    // The topmost enabled canvas of the object's line (itself when it is a root).
    Canvas* rootCanvas() const;
    // The camera that shows the canvas to the screen: none for an overlay (its world units are
    // pixels), else the root canvas's camera.
    Camera* eventCamera() const;

    // Applies the screen to the rectangle of a root screen-space canvas (see the top of the file).
    void UpdateRootRect();

    // The closest enabled canvas on the object or above it, or null.
    static Canvas* Of(const Component& c);
    // Every enabled canvas, in the order they were enabled.
    static std::vector<Canvas*> All();
    // Runs the user-interface phase at once: layouts, then meshes (nothing when called from inside
    // the phase).
    static void ForceUpdateCanvases();

    // The graphics under this canvas that a pointer at the screen point hits, topmost first
    // (later in the tree draws on top). The event camera is the canvas's own.
    std::vector<Graphic*> RaycastGraphics(Vector2 screenPoint) const;

    void OnEnable() override;
    void OnDisable() override;

    // "renderMode" (0, 1 or 2), "scaleFactor", "referencePixelsPerUnit", "planeDistance" (numbers),
    // "pixelPerfect", "overrideSorting" (booleans), "sortingOrder" (integer); the rest goes to
    // Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // "worldCamera": the camera on the named object.
    bool SetObjectField(std::string_view name, SceneObject& target) override;

private:
    // Marks the meshes of the graphics below for rebuilding.
    void RemeshBelow();

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float scaleFactor_ = 1.0f;
    float referencePixelsPerUnit_ = 100.0f;
    float planeDistance_ = 100.0f;
    bool pixelPerfect_ = false;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

}  // namespace engine
