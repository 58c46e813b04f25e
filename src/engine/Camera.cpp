#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/RenderTexture.h"
#include "engine/Screen.h"
#include "engine/ScreenBuffer.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

namespace {
Ref<Camera>& CurrentCamera() {
    static Ref<Camera> current;
    return current;
}
}  // namespace

Camera* Camera::main() {
    Camera* found = nullptr;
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

Rect Camera::pixelRect() const {
    if (hasPixelRect_) return pixelRect_;
    if (const RenderTexture* target = target_.Get()) {
        return {0, 0, static_cast<float>(target->width()), static_cast<float>(target->height())};
    }
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

RenderTexture* Camera::targetTexture() const { return target_.Get(); }

void Camera::SetTargetTexture(RenderTexture* target) { target_ = Ref<RenderTexture>(target); }

void Camera::Render() {
    const Rect r = pixelRect();
    // Whole pixels: the rectangle's corners rounded down, as a viewport would cover them.
    const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    PixelBuffer& pixels = target_ ? target_->pixels() : ScreenBuffer::pixels();
    pixels.FillRect(x, y, w, h, backgroundColor_);
}

void Camera::SetPixelRect(Rect rect) {
    pixelRect_ = rect;
    hasPixelRect_ = true;
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height); }

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector3 Camera::ToView(Vector3 world) const {
    const Transform& t = transform();
    return Quaternion::Inverse(t.rotation()) * (world - t.position());
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 v = ToView(world);
    float halfH, halfW;
    if (orthographic_) {
        halfH = orthographicSize_;
        halfW = halfH * aspect();
    } else {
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
    const float nx = (screen.x - r.x) / r.width * 2.0f - 1.0f;
    const float ny = (screen.y - r.y) / r.height * 2.0f - 1.0f;
    float halfH = orthographic_ ? orthographicSize_ : screen.z * std::tan(fieldOfView_ * 0.5f * kDegToRad);
    const Vector3 view{nx * halfH * aspect(), ny * halfH, screen.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

void Camera::CopyFields(const Camera& source) {
    fieldOfView_ = source.fieldOfView_;
    near_ = source.near_;
    far_ = source.far_;
    orthographic_ = source.orthographic_;
    orthographicSize_ = source.orthographicSize_;
    hasPixelRect_ = source.hasPixelRect_;
    pixelRect_ = source.pixelRect_;
    backgroundColor_ = source.backgroundColor_;
    target_ = source.target_;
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
