// The transform of a user-interface element: a rectangle placed inside its parent's rectangle by
// anchors (fractions of the parent's size), a pivot (a fraction of its own size) and a size delta
// (its size beyond the anchored span). The transform's local position is the pivot's place in
// the parent's space; the anchored position is that place measured from the anchor point.
// Without a rect-transform parent the parent's rectangle is empty.
//
// The anchored position is what a rectangle keeps: changing its anchors or pivot, or the size of
// its parent, moves the transform so that the anchored position stays. Every change of a
// rectangle's size or placement in its parent is reported to the user-interface components of its
// object and of the objects below it (UIBehaviour::OnRectTransformDimensionsChange). Main thread
// only.
#pragma once

#include <array>

#include "engine/Math.h"
#include "engine/Transform.h"

namespace engine {

class RectTransform : public Transform {
    KIV_TYPE(RectTransform, Transform, "Engine.RectTransform")

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    // The lower-left and upper-right corners relative to the lower-left and upper-right anchors.
    // Setting one moves that corner only.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    enum class Axis { Horizontal = 0, Vertical = 1 };
    // Makes the rectangle `size` long along the axis under the current anchors (the size delta
    // takes up what the anchored span does not give).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    // Pins the rectangle to one edge of its parent: both anchors of that axis go to the edge, the
    // rectangle is `size` long and its near side lies `inset` inside the edge.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The rectangle in the element's own space: the pivot at (0, 0).
    Rect rect() const;
    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // "anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition", "offsetMin",
    // "offsetMax" ([x, y]); the rest goes to Transform.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    // Reports the rectangles of the object and below it whose size changed since the last look
    // without the rectangle seeing it (a new parent, for one); the user-interface phase calls it
    // every frame. Setters report their own changes at once.
    void RefreshDimensions();

private:
    Rect ParentRect() const;
    Vector2 AnchorReference() const;
    Vector2 AnchorReferenceIn(const Rect& parent) const;
    Rect RectIn(const Rect& parentRect) const;
    // After a change that may have resized the rectangle (it was `before`): reports it and lets
    // the children follow.
    void AfterChange(const Rect& before);
    // The parent's rectangle changed: keeps the anchored position measured in the old one.
    void ParentResized(const Rect& oldParent, const Rect& newParent);
    void NotifyDimensions();
    // Runs `change` keeping the anchored position, then refreshes.
    template <class F>
    void KeepingAnchoredPosition(F&& change);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    // The rectangle as last reported.
    Rect seenRect_{};
    bool seen_ = false;
};

}  // namespace engine
