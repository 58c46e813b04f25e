#include "engine/RectTransform.h"

#include <nlohmann/json.hpp>

namespace engine {

Rect RectTransform::ParentRect() const {
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Rect RectTransform::rect() const {
    const Rect parentRect = ParentRect();
    const Vector2 size{parentRect.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       parentRect.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    const Rect p = ParentRect();
    const Vector2 anchor{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                         anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {p.x + p.width * anchor.x, p.y + p.height * anchor.y};
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3 local = localPosition();
    return Vector2{local.x, local.y} - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    const Vector2 at = AnchorReference() + v;
    SetLocalPosition({at.x, at.y, localPosition().z});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect p = ParentRect();
    if (axis == Axis::Horizontal) {
        sizeDelta_.x = size - p.width * (anchorMax_.x - anchorMin_.x);
    } else {
        sizeDelta_.y = size - p.height * (anchorMax_.y - anchorMin_.y);
    }
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> corners = GetLocalCorners();
    const Matrix4x4 m = localToWorldMatrix();
    for (Vector3& c : corners) c = m.MultiplyPoint3x4(c);
    return corners;
}

bool RectTransform::SetField(std::string_view name, const nlohmann::json& value) {
    auto pair = [&](Vector2& out) {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
        out = {value[0].get<float>(), value[1].get<float>()};
        return true;
    };
    if (name == "anchorMin") return pair(anchorMin_);
    if (name == "anchorMax") return pair(anchorMax_);
    if (name == "pivot") return pair(pivot_);
    if (name == "sizeDelta") return pair(sizeDelta_);
    if (name == "anchoredPosition") {
        Vector2 v;
        if (!pair(v)) return false;
        SetAnchoredPosition(v);
        return true;
    }
    return Transform::SetField(name, value);
}

}  // namespace engine
