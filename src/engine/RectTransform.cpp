/*
 * Derives a rectangle from the parent's rectangle, two anchors, a pivot and a size delta, and
 * keeps children in step when it changes. The local position is what is stored; the anchored
 * position and the offsets are computed from it. Setters that alter the layout go through
 * KeepingAnchoredPosition, whose AfterChange notifies UI components and passes the old and new
 * rectangles down through ParentResized. RefreshDimensions walks the tree and reports rectangles
 * that differ from the last ones seen.
 */
#include "engine/RectTransform.h"

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "engine/ui/FieldValues.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

// A parent that is missing or is a plain Transform gives a default Rect.
Rect RectTransform::ParentRect() const {
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Rect RectTransform::rect() const { return RectIn(ParentRect()); }

Vector2 RectTransform::AnchorReference() const { return AnchorReferenceIn(ParentRect()); }

// The point in the parent's space from which the anchored position is measured: the pivot's share
// of the way between the anchors. With anchors 0 and 1, pivot 0.5 and a parent from -100 to 100,
// it is 0.
Vector2 RectTransform::AnchorReferenceIn(const Rect& p) const {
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

template <class F>
void RectTransform::KeepingAnchoredPosition(F&& change) {
    const Rect before = rect();
    const Vector2 kept = anchoredPosition();
    change();
    const Vector2 at = AnchorReference() + kept;
    SetLocalPosition({at.x, at.y, localPosition().z});
    AfterChange(before);
}

// The anchors take a share of the parent and sizeDelta adds to it: width 200, anchors 0.25 and
// 0.75 and sizeDelta 10 give 110. The origin is the pivot, so pivot 0.5 puts x at -55.
Rect RectTransform::RectIn(const Rect& parentRect) const {
    const Vector2 size{parentRect.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       parentRect.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::AfterChange(const Rect& before) {
    const Rect now = rect();
    // Recorded before the callbacks, so RefreshDimensions does not report the same change again.
    seenRect_ = now;
    seen_ = true;
    // An unchanged rectangle cannot affect the children, so the walk down ends here.
    if (now == before) return;
    NotifyDimensions();
    for (int i = 0; i < childCount(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(GetChild(i))) child->ParentResized(before, now);
    }
}

// The parent already has its new size, so the old rectangle and reference must come from
// `oldParent`; rect() would give the new ones. A child anchored at the right edge of a parent
// growing from 0..100 to 0..200 moves from 90 to 190. AfterChange carries the change further down.
void RectTransform::ParentResized(const Rect& oldParent, const Rect& newParent) {
    const Rect before = RectIn(oldParent);
    const Vector3 local = localPosition();
    const Vector2 kept = Vector2{local.x, local.y} - AnchorReferenceIn(oldParent);
    const Vector2 at = AnchorReferenceIn(newParent) + kept;
    SetLocalPosition({at.x, at.y, local.z});
    AfterChange(before);
}

void RectTransform::NotifyDimensions() {
    SceneObject& self = sceneObject();
    for (int i = 0; i < self.componentCount(); ++i) {
        auto* ui = dynamic_cast<UIBehaviour*>(self.GetComponentAtIndex(i));
        if (ui != nullptr && ui->isActiveAndEnabled()) ui->OnRectTransformDimensionsChange();
    }
}

void RectTransform::SetAnchorMin(Vector2 v) {
    KeepingAnchoredPosition([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
    KeepingAnchoredPosition([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vector2 v) {
    KeepingAnchoredPosition([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
    KeepingAnchoredPosition([&] { sizeDelta_ = v; });
}

Vector2 RectTransform::offsetMin() const {
    const Vector2 ap = anchoredPosition();
    return {ap.x - sizeDelta_.x * pivot_.x, ap.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
    const Vector2 ap = anchoredPosition();
    return {ap.x + sizeDelta_.x * (1 - pivot_.x), ap.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 d = v - offsetMin();
    const Vector2 ap = anchoredPosition();
    KeepingAnchoredPosition([&] { sizeDelta_ = sizeDelta_ - d; });
    SetAnchoredPosition({ap.x + d.x * (1 - pivot_.x), ap.y + d.y * (1 - pivot_.y)});
}

// The mirror case: the size grows by d and the position moves by the pivot's share, which leaves
// offsetMin unchanged.
void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 d = v - offsetMax();
    const Vector2 ap = anchoredPosition();
    KeepingAnchoredPosition([&] { sizeDelta_ = sizeDelta_ + d; });
    SetAnchoredPosition({ap.x + d.x * pivot_.x, ap.y + d.y * pivot_.y});
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    const bool far = edge == Edge::Top || edge == Edge::Right;
    const float anchor = far ? 1.0f : 0.0f;
    Vector2 ap = anchoredPosition();
    Vector2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_;
    // These refer to the local copies, so the other axis keeps its values.
    float& a0 = vertical ? amin.y : amin.x;
    float& a1 = vertical ? amax.y : amax.x;
    a0 = anchor;
    a1 = anchor;
    (vertical ? sd.y : sd.x) = size;
    // The position is that of the pivot, so its distance from the near side is added to the inset.
    // For inset 10, size 40 and pivot 0.5 it is 30 from the left or bottom edge and -30 from the
    // right or top.
    const float p = vertical ? pivot_.y : pivot_.x;
    (vertical ? ap.y : ap.x) = far ? -inset - size * (1 - p) : inset + size * p;
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = sd;
    SetAnchoredPosition(ap);
}

void RectTransform::RefreshDimensions() {
    const Rect now = rect();
    // The first visit only records the rectangle, as there is nothing to compare it with.
    if (seen_ && !(now == seenRect_)) NotifyDimensions();
    seenRect_ = now;
    seen_ = true;
    for (int i = 0; i < childCount(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(GetChild(i))) child->RefreshDimensions();
    }
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect p = ParentRect();
    Vector2 sd = sizeDelta_;
    if (axis == Axis::Horizontal) {
        // RectIn solved for sizeDelta: size 130 with parent width 200 and anchors 0 and 0.5 needs
        // 30.
        sd.x = size - p.width * (anchorMax_.x - anchorMin_.x);
    } else {
        sd.y = size - p.height * (anchorMax_.y - anchorMin_.y);
    }
    SetSizeDelta(sd);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    // Corners run from the minimum one through (xMin, yMax) and the maximum to (xMax, yMin);
    // GetWorldCorners keeps this order.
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
    auto pair = [&](Vector2& out) { return fields::Vec2(value, out); };
    using Setter = void (RectTransform::*)(Vector2);
    static const std::pair<std::string_view, Setter> kVectors[] = {
        {"anchorMin", &RectTransform::SetAnchorMin},     {"anchorMax", &RectTransform::SetAnchorMax},
        {"pivot", &RectTransform::SetPivot},             {"sizeDelta", &RectTransform::SetSizeDelta},
        {"anchoredPosition", &RectTransform::SetAnchoredPosition},
        {"offsetMin", &RectTransform::SetOffsetMin},     {"offsetMax", &RectTransform::SetOffsetMax}};
    // Uses the public setters, so their rules hold for loaded fields too. Offsets are converted
    // with the pivot of that moment, so a pivot set later shifts them. A known name with a bad
    // value returns false without trying Transform.
    for (const auto& [field, setter] : kVectors) {
        if (name != field) continue;
        Vector2 v;
        if (!pair(v)) return false;
        (this->*setter)(v);
        return true;
    }
    return Transform::SetField(name, value);
}

}  // namespace engine
