// Cameras: a component whose object's position and rotation are the eye, looking along the
// object's forward axis (+z of its local space), with a perspective (vertical field of view) or
// orthographic projection onto a pixel rectangle of the screen. Screen points have their origin
// at the bottom-left corner, in pixels, and carry the distance in front of the camera as z.
// Rendering is data: nothing is drawn, and a render is a sequence of hooks and log entries
// (engine/RenderPhase.h). Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class RenderTexture;

// What a camera clears its target to before it renders.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
// Extra textures a camera renders (flags).
enum class DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };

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
    // Renders once, now, also while disabled (engine/RenderPhase.h): the target (the whole render
    // target, or the camera's pixel rectangle of the screen's frame buffer) is cleared by the clear
    // flags (the sky stands in as the background colour), takes the tag "camera:<name>", and the
    // render hooks run. Renders nest from inside hooks up to RenderPhase's bound; past it this
    // throws std::runtime_error.
    void Render();

    // Layers drawn: bit n for layer n; -1 draws every layer.
    int cullingMask() const { return cullingMask_; }
    void SetCullingMask(int mask) { cullingMask_ = mask; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    // Rendering order of the frame: lower depths render first.
    float depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    DepthTextureMode depthTextureMode() const { return depthTextureMode_; }
    void SetDepthTextureMode(DepthTextureMode mode) { depthTextureMode_ = mode; }
    // Whether the camera renders in half-float colour where the device outputs HDR.
    bool allowHDR() const { return allowHDR_; }
    void SetAllowHDR(bool allow) { allowHDR_ = allow; }
    bool useOcclusionCulling() const { return useOcclusionCulling_; }
    void SetUseOcclusionCulling(bool use) { useOcclusionCulling_ = use; }
    // The viewport as a part of the target: (0, 0, 1, 1) is all of it. Setting it drops a pixel
    // rectangle set before.
    Rect rect() const;
    void SetRect(Rect normalized);
    // Takes every setting of `other` (projection, clearing, mask, depth, viewport, target, flags);
    // the camera's own object and place stay.
    void CopyFrom(const Camera& other);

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

    // "fieldOfView", "nearClipPlane", "farClipPlane", "orthographicSize", "depth" (numbers),
    // "cullingMask", "clearFlags", "depthTextureMode" (integers), "orthographic", "allowHDR",
    // "useOcclusionCulling" (booleans), "backgroundColor" ([r, g, b, a]), "rect" ([x, y, w, h]);
    // the rest goes to Component.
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
    Rect rect_{0, 0, 1, 1};
    Color backgroundColor_{0.19f, 0.3f, 0.47f, 0.0f};
    Ref<RenderTexture> target_;
    int cullingMask_ = -1;
    CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
    float depth_ = 0;
    DepthTextureMode depthTextureMode_ = DepthTextureMode::None;
    bool allowHDR_ = true;
    bool useOcclusionCulling_ = true;
};

}  // namespace engine
