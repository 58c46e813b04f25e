/*
 * Measures a mask's rectangle in the root canvas's space, tests pointers against it and passes
 * mask changes on to graphics. Nothing is clipped here: a change only marks materials dirty.
 */
#include "engine/ui/Mask.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/SceneObject.h"

namespace engine {

namespace {
// Walks depth first from `t` itself, so graphics on the mask's own object are marked too, inactive
// children included.
void MarkBelow(Transform& t) {
    for (Graphic* g : t.sceneObject().GetComponents<Graphic>()) g->SetMaterialDirty();
    for (int i = 0; i < t.childCount(); ++i) MarkBelow(*t.GetChild(i));
}
}  // namespace

Rect RectInCanvasSpace(const UIBehaviour& ui) {
    const RectTransform* rt = ui.rectTransform();
    if (rt == nullptr) return {};
    const Canvas* c = Canvas::Of(ui);
    const Transform* space = c != nullptr ? &c->rootCanvas()->transform() : &ui.transform();
    const auto corners = rt->GetWorldCorners();
    float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // The first corner seeds the box. Starting from 0 would stretch it to the origin: corners at x
    // 10 to 30 would give 0 to 30.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector3 p = space->InverseTransformPoint(corners[i]);
        xmin = i == 0 ? p.x : std::min(xmin, p.x);
        ymin = i == 0 ? p.y : std::min(ymin, p.y);
        xmax = i == 0 ? p.x : std::max(xmax, p.x);
        ymax = i == 0 ? p.y : std::max(ymax, p.y);
    }
    return Rect::MinMax(xmin, ymin, xmax, ymax);
}

bool MaskBase::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    // An inactive mask, or one without a rectangle, lets each pointer through.
    if (!IsActive()) return true;
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void MaskBase::MarkGraphicsBelow() { MarkBelow(transform()); }

void Mask::SetShowMaskGraphic(bool v) {
    if (v == showMaskGraphic_) return;
    showMaskGraphic_ = v;
    // Only the mask's own graphic depends on this flag, so the children are not marked.
    if (Graphic* g = GetComponent<Graphic>()) g->SetMaterialDirty();
}

bool Mask::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "showMaskGraphic") {
        if (!value.is_boolean()) return false;
        showMaskGraphic_ = value.get<bool>();
        return true;
    }
    return MaskBase::SetField(name, value);
}

}  // namespace engine
