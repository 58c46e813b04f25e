// The render phase of a frame (Player::Step, after the user-interface phase and before the end of
// the frame) and a camera's render. The phase renders each enabled camera on an active object,
// by depth and then by creation. One camera's render (also Camera::Render, now):
//   1. Camera::current becomes the camera; with image effects on its object, the camera renders
//      into a temporary of its target's size (the screen's pixel rectangle without a target), in
//      half-float ARGB where the camera allows HDR and the device outputs it;
//   2. OnWillRenderObject to the components of each active object that has an enabled renderer
//      in the camera's culling mask (bit `layer` of the mask);
//   3. OnRenderObject to every active, enabled component;
//   4. the OnRenderImage chain of the camera's object's image effects, in component order: each
//      reads the previous one's output (a temporary) and the last writes the camera's target, or
//      the screen without one; each temporary is released once read;
//   5. Camera::current and the active render target go back to what they were.
// Hooks are named by Component::renderHooks(); an exception from one is logged and the render goes
// on. Every step goes into the render log, where a camera is known by its object's name. Main
// thread only.
#pragma once

namespace engine {

class Camera;

namespace detail {

// How deep renders may nest (a hook rendering a camera that renders…).
inline constexpr int kMaxRenderNesting = 8;

void RenderCamera(Camera& camera);
void RunRenderPhase();
// The end of a frame: temporaries still held are reported.
void EndRenderFrame(long frame);
// A new frame: the render log empties.
void BeginRenderFrame(long frame);
// Between players: no current camera, no active target, an empty pool and log, default device.
void ResetRendering();

}  // namespace detail

}  // namespace engine
