/*
 * Holds a camera's settings and converts points between world space, a 0 to 1 viewport and target
 * pixels. The conversions rest on pixelRect(), which works out the drawing area on each call from
 * either an explicit pixel rectangle or the normalized viewport scaled by the target's present
 * size, so a resized target needs no update here. aspect() follows from that rectangle and feeds
 * the projections both ways. The two rectangle setters compete through one flag: the last one
 * called decides. The current camera is one static slot shared by all cameras.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/RenderPhase.h"
#include "engine/RenderTexture.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

namespace {
// A function-local static is built on first use, so it does not depend on the order in which other
// statics are initialised.
Ref<Camera>& CurrentCamera() {
    static Ref<Camera> current;
    return current;
}
}  // namespace

Camera* Camera::main() {
    Camera* found = nullptr;
    // The walk cannot be stopped early, so after the first match the callback returns at once for
    // the remaining components. With several tagged cameras the winner is the one the world visits
    // first.
    detail::World::Get().ForEachAwakeActive([&found](Component& c) {
        if (found != nullptr) return;
        auto* camera = dynamic_cast<Camera*>(&c);
        if (camera != nullptr && camera->enabled() && camera->sceneObject().CompareTag("MainCamera")) found = camera;
    });
    return found;
}

Camera* Camera::current() { return CurrentCamera().Get(); }

void Camera::SetCurrent(Camera* camera) { CurrentCamera() = Ref<Camera>(camera); }

namespace {
constexpr float kDegToRad = 0.017453292f;
}  // namespace

namespace {
Vector2 TargetSize(const RenderTexture* target) {
    if (target != nullptr) return {static_cast<float>(target->width()), static_cast<float>(target->height())};
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}
}  // namespace

Rect Camera::pixelRect() const {
    // An explicit pixel rectangle is returned as it was given; unlike the normalized viewport
    // below, it is not clamped to the target.
    if (hasPixelRect_) return pixelRect_;
    const Vector2 size = TargetSize(target_.Get());
    if (rect_ == Rect{0, 0, 1, 1}) return {0, 0, size.x, size.y};
    // The viewport clamped to the target, as a viewport cannot reach beyond it.
    const float x0 = std::clamp(rect_.x, 0.0f, 1.0f), y0 = std::clamp(rect_.y, 0.0f, 1.0f);
    // The edges are clamped, not the width, so a viewport hanging over the left side loses only
    // the part outside: x = -0.25 and width = 0.75 on a target 800 wide give x0 = 0, x1 = 0.5 and
    // a rectangle 400 pixels wide.
    const float x1 = std::clamp(rect_.x + rect_.width, 0.0f, 1.0f), y1 = std::clamp(rect_.y + rect_.height, 0.0f, 1.0f);
    // A negative width or height puts x1 or y1 before its start; the max turns that into an empty
    // rectangle.
    return {x0 * size.x, y0 * size.y, std::max(0.0f, x1 - x0) * size.x, std::max(0.0f, y1 - y0) * size.y};
}

// The inverse of pixelRect() while a pixel rectangle is set: 200 pixels on a target 800 wide read
// as 0.25. The result may lie outside 0 to 1.
Rect Camera::rect() const {
    if (!hasPixelRect_) return rect_;
    const Vector2 size = TargetSize(target_.Get());
    // An empty target would mean a division by zero, so the last normalized viewport is given
    // instead.
    if (size.x <= 0 || size.y <= 0) return rect_;
    return {pixelRect_.x / size.x, pixelRect_.y / size.y, pixelRect_.width / size.x, pixelRect_.height / size.y};
}

void Camera::SetRect(Rect normalized) {
    rect_ = normalized;
    // pixelRect_ keeps its old value but is not read again until SetPixelRect() raises the flag.
    hasPixelRect_ = false;
}

RenderTexture* Camera::targetTexture() const { return target_.Get(); }

// A normalized viewport rescales to the new target by itself, while an explicit pixel rectangle
// keeps its pixels.
void Camera::SetTargetTexture(RenderTexture* target) { target_ = Ref<RenderTexture>(target); }

void Camera::Render() { detail::RenderCamera(*this); }

void Camera::SetPixelRect(Rect rect) {
    pixelRect_ = rect;
    hasPixelRect_ = true;
}

// The fraction is cut off, not rounded: a width of 266.7 gives 266.
int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height); }

float Camera::aspect() const {
    const Rect r = pixelRect();
    // An empty rectangle counts as square, which avoids dividing by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector3 Camera::ToView(Vector3 world) const {
    const Transform& t = transform();
    // The offset is taken before the rotation is undone. The object's scale plays no part, so z
    // stays in world units.
    return Quaternion::Inverse(t.rotation()) * (world - t.position());
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 v = ToView(world);
    float halfH, halfW;
    if (orthographic_) {
        halfH = orthographicSize_;
        halfW = halfH * aspect();
    } else {
        // Half the height seen at the point's own depth: at 60 degrees and z = 10 it is about
        // 5.77, so a point 5.77 above the axis lands on viewport y = 1. Behind the camera z is
        // negative and x and y come out mirrored, so callers need the sign of the returned z.
        halfH = v.z * std::tan(fieldOfView_ * 0.5f * kDegToRad);
        halfW = halfH * aspect();
    }
    // A point in the camera's plane has no projection; it lands at infinity as on a real device.
    return {(v.x / halfW + 1.0f) * 0.5f, (v.y / halfH + 1.0f) * 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 vp = WorldToViewportPoint(world);
    const Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    // Maps pixels to -1 to 1 across the rectangle: with r.x = 100 and r.width = 400, a screen x of
    // 200 gives -0.5, halfway from the centre to the left edge.
    const float nx = (screen.x - r.x) / r.width * 2.0f - 1.0f;
    const float ny = (screen.y - r.y) / r.height * 2.0f - 1.0f;
    // In perspective the depth scales the offset, so z = 0 gives the camera's own position
    // whatever the pixel.
    float halfH = orthographic_ ? orthographicSize_ : screen.z * std::tan(fieldOfView_ * 0.5f * kDegToRad);
    const Vector3 view{nx * halfH * aspect(), ny * halfH, screen.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

void Camera::CopyFrom(const Camera& other) {
    if (&other != this) CopyFields(other);
}

// Both CopyFrom() overloads end here, so a new setting must be added to this list or copies lose
// it. The flag travels with both rectangles, which keeps the same one in force; the copy refers to
// the same render target.
void Camera::CopyFields(const Camera& source) {
    fieldOfView_ = source.fieldOfView_;
    near_ = source.near_;
    far_ = source.far_;
    orthographic_ = source.orthographic_;
    orthographicSize_ = source.orthographicSize_;
    hasPixelRect_ = source.hasPixelRect_;
    pixelRect_ = source.pixelRect_;
    rect_ = source.rect_;
    backgroundColor_ = source.backgroundColor_;
    target_ = source.target_;
    cullingMask_ = source.cullingMask_;
    clearFlags_ = source.clearFlags_;
    depth_ = source.depth_;
    depthTextureMode_ = source.depthTextureMode_;
    allowHDR_ = source.allowHDR_;
    useOcclusionCulling_ = source.useOcclusionCulling_;
}

bool Camera::SetField(std::string_view name, const nlohmann::json& value) {
    auto number = [&](float& out) {
        if (!value.is_number()) return false;
        out = value.get<float>();
        return true;
    };
    if (name == "fieldOfView") return number(fieldOfView_);
    if (name == "nearClipPlane") return number(near_);
    if (name == "farClipPlane") return number(far_);
    if (name == "orthographicSize") return number(orthographicSize_);
    if (name == "depth") return number(depth_);
    // Also fills enum fields, as the cast takes its type from the variable passed in. The range
    // test comes before the cast; a number written as 2.0 is not an integer to the JSON library
    // and is refused.
    auto integer = [&](auto& out, int lo, int hi) {
        if (!value.is_number_integer()) return false;
        const long long v = value.get<long long>();
        if (v < lo || v > hi) return false;
        out = static_cast<std::remove_reference_t<decltype(out)>>(v);
        return true;
    };
    if (name == "cullingMask") {
        // Masks are 32 bits; a mask written unsigned (0xFFFFFFFF) means the same as -1.
        if (!value.is_number_integer()) return false;
        const long long v = value.get<long long>();
        if (v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
        // Going through the unsigned type keeps the bit pattern: 2147483648 becomes a mask with
        // bit 31 alone set.
        cullingMask_ = static_cast<int>(static_cast<std::uint32_t>(v));
        return true;
    }
    if (name == "clearFlags") return integer(clearFlags_, 1, 4);
    // Flags combine, so every value of the three bits from 0 to 7 is accepted.
    if (name == "depthTextureMode") return integer(depthTextureMode_, 0, 7);
    if (name == "allowHDR" || name == "useOcclusionCulling") {
        if (!value.is_boolean()) return false;
        (name == "allowHDR" ? allowHDR_ : useOcclusionCulling_) = value.get<bool>();
        return true;
    }
    if (name == "rect") {
        if (!value.is_array() || value.size() != 4) return false;
        // All four elements are checked before anything is stored, so a refused array leaves the
        // viewport as it was.
        for (const auto& v : value) {
            if (!v.is_number()) return false;
        }
        SetRect({value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()});
        return true;
    }
    if (name == "backgroundColor") {
        if (!value.is_array() || value.size() != 4) return false;
        for (const auto& v : value) {
            if (!v.is_number()) return false;
        }
        backgroundColor_ = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
        return true;
    }
    if (name == "orthographic") {
        if (!value.is_boolean()) return false;
        orthographic_ = value.get<bool>();
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine
