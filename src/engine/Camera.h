// Cameras: a component whose object's position and rotation are the eye, looking along the
// object's forward axis (+z of its local space), with a perspective (vertical field of view) or
// orthographic projection onto a pixel rectangle of the screen. Screen points have their origin
// at the bottom-left corner, in pixels, and carry the distance in front of the camera as z.
// Rendering is data: nothing is drawn. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class RenderTexture;

class Camera : public Component {
    KIV_TYPE(Camera, Component, "Engine.Camera")
    KIV_COPYABLE(Camera)

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    // The camera rendering right now: null outside render hooks, which set it.
    static Camera* current();
    static void SetCurrent(Camera* camera);

    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float v) { near_ = v; }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float v) { far_ = v; }
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool v) { orthographic_ = v; }
    // Half the view's height in world units (orthographic).
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float v) { orthographicSize_ = v; }

    // Where the camera renders: a render target, or null for the screen. A destroyed target reads
    // as null.
    RenderTexture* targetTexture() const;
    void SetTargetTexture(RenderTexture* target);
    // The colour the camera clears its target to.
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color color) { backgroundColor_ = color; }
    // Renders once, now. Rendering is data: the target (the whole render target, or the camera's
    // pixel rectangle of the screen's frame buffer) is filled with the background colour.
    void Render();

    // The part of the target the camera draws to, in pixels; the whole target (the screen, or the
    // render target while one is set) unless set.
    Rect pixelRect() const;
    void SetPixelRect(Rect rect);
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // World point to screen pixels (z: distance along the view axis in world units) and back.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // World point to the camera's viewport: (0, 0) bottom-left, (1, 1) top-right, z as above.
    Vector3 WorldToViewportPoint(Vector3 world) const;

    // "fieldOfView", "nearClipPlane", "farClipPlane", "orthographicSize" (numbers), "orthographic"
    // (boolean), "backgroundColor" ([r, g, b, a]); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const Camera& source);

private:
    // The point in view space: +z forward, +y up, unscaled.
    Vector3 ToView(Vector3 world) const;

    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    bool hasPixelRect_ = false;
    Rect pixelRect_{};
    Color backgroundColor_{0.19f, 0.3f, 0.47f, 0.0f};
    Ref<RenderTexture> target_;
};

}  // namespace engine
