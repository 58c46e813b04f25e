/*
 * Fits a root canvas to the screen or to its camera's view, finds the canvas that governs a
 * component by climbing the hierarchy, and gathers the graphics below a canvas for remeshing and
 * pointer tests. OnEnable() and OnDisable() keep a shared list of references that All() reads.
 * Nested canvases defer to the topmost enabled one for the event camera, and their own rectangles
 * are left alone by UpdateRootRect().
 */
#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
std::vector<Ref<Canvas>>& Enabled() {
    static std::vector<Ref<Canvas>> list;
    return list;
}

// Adds an object's graphics before those of its children, and siblings in order, which is the
// drawing order RaycastGraphics() relies on. An inactive object cuts off its whole subtree; a
// nested canvas does not stop the descent.
void Collect(const Transform& t, std::vector<Graphic*>& out) {
    const SceneObject& o = t.sceneObject();
    if (!o.activeInHierarchy()) return;
    for (Graphic* g : o.GetComponents<Graphic>()) out.push_back(g);
    for (int i = 0; i < t.childCount(); ++i) Collect(*t.GetChild(i), out);
}
}  // namespace

void Canvas::SetScaleFactor(float v) {
    // UpdateRootRect() divides by this factor, so it has to stay positive and finite. An unchanged
    // value returns early to spare a rebuild of all the meshes below.
    if (!std::isfinite(v) || v <= 0 || v == scaleFactor_) return;
    scaleFactor_ = v;
    RemeshBelow();
}

void Canvas::SetReferencePixelsPerUnit(float v) {
    if (!std::isfinite(v) || v <= 0 || v == referencePixelsPerUnit_) return;
    referencePixelsPerUnit_ = v;
    RemeshBelow();
}

void Canvas::SetPixelPerfect(bool v) {
    if (v == pixelPerfect_) return;
    pixelPerfect_ = v;
    RemeshBelow();
}

void Canvas::RemeshBelow() {
    // A canvas that is not yet awake, disabled or inactive marks nothing.
    if (!isActiveAndEnabled()) return;
    // Text sizes, sprite scales and pixel snapping all follow these settings.
    std::vector<Graphic*> graphics;
    Collect(transform(), graphics);
    for (Graphic* g : graphics) g->SetVerticesDirty();
}

Canvas* Canvas::Of(const Component& c) {
    // The climb starts at the component's own object, so a canvas beside it counts. Disabled
    // canvases are passed over, and a detached component throws from transform().
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
        for (Canvas* canvas : t->sceneObject().GetComponents<Canvas>()) {
            if (canvas->enabled()) return canvas;
        }
    }
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent: neither this canvas's own enabled state nor another canvas on the same
    // object matters.
    for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
        for (Canvas* canvas : t->sceneObject().GetComponents<Canvas>()) {
            if (canvas->enabled()) return false;
        }
    }
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
        for (Canvas* canvas : t->sceneObject().GetComponents<Canvas>()) {
            if (canvas->enabled()) {
                root = canvas;
                // Leaves only the inner loop. The climb goes on and each higher canvas replaces
                // the last, so with A above B above C, starting from C gives B and then A.
                break;
            }
        }
    }
    return root;
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    // The root's mode and camera decide, even where a nested canvas has its own. Null can also
    // mean that the root simply has no camera.
    if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
    return root->worldCamera();
}

void Canvas::UpdateRootRect() {
    if (!isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (rt == nullptr) return;
    Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
    // A camera canvas without its camera is drawn over the screen.
    const Rect pixels = cam != nullptr ? cam->pixelRect()
                                       : Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // On a 1920 by 1080 screen with a scale factor of 2 the rectangle is 960 by 540 units; the
    // local scale of 2 set below brings it back to the full pixel size, centred at (960, 540).
    const Vector2 size{pixels.width / scaleFactor_, pixels.height / scaleFactor_};
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    // The position set below is that of the pivot, so a central pivot is what puts the rectangle's
    // middle there.
    rt->SetPivot({0.5f, 0.5f});
    if (cam == nullptr) {
        rt->SetLocalRotation(Quaternion::Identity());
        rt->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
        rt->SetPosition({pixels.x + pixels.width / 2, pixels.y + pixels.height / 2, 0});
    } else {
        const Transform& eye = cam->transform();
        float viewHeight = 0;
        if (cam->orthographic()) {
            viewHeight = 2 * cam->orthographicSize();
        } else {
            // The height the camera sees at the plane's distance: 60 degrees and 100 units give
            // about 115.5.
            viewHeight = 2 * planeDistance_ * std::tan(cam->fieldOfView() * kDeg2Rad / 2);
        }
        // World units per canvas unit: 115.5 over 1080 is about 0.107. Matching the height is
        // enough, since the width has the same pixel proportions as the camera's view. An empty
        // view falls back to 1.
        const float s = size.y > 0 ? viewHeight / size.y : 1.0f;
        rt->SetRotation(eye.rotation());
        rt->SetLocalScale({s, s, s});
        rt->SetPosition(eye.position() + eye.forward() * planeDistance_);
    }
    rt->SetSizeDelta(size);
}

// Returns a separate vector, so canvases may be enabled or disabled while a caller goes through
// it. References whose canvas is gone are skipped.
std::vector<Canvas*> Canvas::All() {
    std::vector<Canvas*> out;
    for (const auto& c : Enabled()) {
        if (c) out.push_back(c.Get());
    }
    return out;
}

void Canvas::ForceUpdateCanvases() { CanvasUpdate::Run(); }

std::vector<Graphic*> Canvas::RaycastGraphics(Vector2 screenPoint) const {
    std::vector<Graphic*> all;
    Collect(transform(), all);
    std::vector<Graphic*> hit;
    Camera* cam = eventCamera();
    // Walks the drawing order backwards, so what is drawn last is reported first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->Raycast(screenPoint, cam)) hit.push_back(*it);
    }
    return hit;
}

void Canvas::OnEnable() {
    auto& list = Enabled();
    // Dead references are swept out here, and the canvas then joins at the end, so disabling and
    // enabling it again moves it behind the others.
    std::erase_if(list, [](const Ref<Canvas>& c) { return !c; });
    list.emplace_back(this);
}

void Canvas::OnDisable() {
    std::erase_if(Enabled(), [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
}

bool Canvas::SetObjectField(std::string_view name, SceneObject& target) {
    if (name != "worldCamera") return Component::SetObjectField(name, target);
    Camera* cam = target.GetComponent<Camera>();
    // A target without a camera is refused and the present camera stays.
    if (cam == nullptr) return false;
    SetWorldCamera(cam);
    return true;
}

// Writes the fields directly, without the remeshing of the setters. While a scene is being built
// the canvas is not awake, and RemeshBelow() would do nothing then anyway.
bool Canvas::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "renderMode") {
        if (!value.is_number_integer()) return false;
        const int mode = value.get<int>();
        if (mode < 0 || mode > 2) return false;
        renderMode_ = static_cast<RenderMode>(mode);
        return true;
    }
    auto positive = [&](float& out) {
        if (!value.is_number()) return false;
        const double v = value.get<double>();
        // Stricter than the setters: values above a million are refused too. The test runs on the
        // double, before it is narrowed to float.
        if (!std::isfinite(v) || v <= 0 || v > 1e6) return false;
        out = static_cast<float>(v);
        return true;
    };
    if (name == "scaleFactor") return positive(scaleFactor_);
    if (name == "referencePixelsPerUnit") return positive(referencePixelsPerUnit_);
    if (name == "planeDistance") return positive(planeDistance_);
    if (name == "pixelPerfect" || name == "overrideSorting") {
        if (!value.is_boolean()) return false;
        (name == "pixelPerfect" ? pixelPerfect_ : overrideSorting_) = value.get<bool>();
        return true;
    }
    if (name == "sortingOrder") {
        if (!value.is_number_integer()) return false;
        // Out-of-range orders are clamped, not refused: 40000 is stored as 32767.
        sortingOrder_ = static_cast<int>(std::clamp<long long>(value.get<long long>(), -32768, 32767));
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine
