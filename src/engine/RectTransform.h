// The transform of a user-interface element: a rectangle placed inside its parent's rectangle by
// anchors (fractions of the parent's size), a pivot (a fraction of its own size) and a size delta
// (its size beyond the anchored span). The transform's local position is the pivot's place in
// the parent's space; the anchored position is that place measured from the anchor point.
// Without a rect-transform parent the parent's rectangle is empty. Main thread only.
#pragma once

#include <array>

#include "engine/Math.h"
#include "engine/Transform.h"

namespace engine {

class RectTransform : public Transform {
    KIV_TYPE(RectTransform, Transform, "Engine.RectTransform")
    KIV_COPYABLE(RectTransform)

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);

    enum class Axis { Horizontal = 0, Vertical = 1 };
    // Makes the rectangle `size` long along the axis under the current anchors (the size delta
    // takes up what the anchored span does not give).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in the element's own space: the pivot at (0, 0).
    Rect rect() const;
    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // "anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition" ([x, y]); the rest goes
    // to Transform.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // The rectangle's own values; Instantiate copies the local placement itself.
    void CopyFields(const RectTransform& source) {
        anchorMin_ = source.anchorMin_;
        anchorMax_ = source.anchorMax_;
        pivot_ = source.pivot_;
        sizeDelta_ = source.sizeDelta_;
    }

private:
    Rect ParentRect() const;
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine
