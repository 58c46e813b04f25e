// A scroll view: drags move its content rectangle inside its viewport (its own rectangle unless
// set), horizontally and/or vertically. Movement types: Unrestricted (the content goes anywhere),
// Elastic (it can be pulled past the ends with growing resistance and springs back when let go,
// over about `elasticity` seconds) and Clamped (it stops at the ends). After a drag the content
// glides on with its velocity, slowing by `decelerationRate` per second, when inertia is on.
//
// Normalised positions: x 0 shows the left end, 1 the right end; y 0 the bottom, 1 the top. Their
// setters move the content at once (and stop its glide on that axis).
//
// The movement runs in LateUpdate; onValueChanged is raised in the user-interface phase of the
// frame (engine/ui/CanvasUpdate.h), at most once a frame, when the content or the viewport moved
// or changed size. Main thread only.
#pragma once

#include <memory>

#include "engine/Bounds.h"
#include "engine/EventSystem.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    KIV_TYPE(ScrollRect, UIBehaviour, "Engine.UI.ScrollRect")

    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect();

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* r) { content_ = Ref<RectTransform>(r); }
    // The viewport set, else the scroll view's own rectangle.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* r) { viewport_ = Ref<RectTransform>(r); }
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool v) { horizontal_ = v; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool v) { vertical_ = v; }
    MovementType movementType() const { return movementType_; }
    void SetMovementType(MovementType t) { movementType_ = t; }
    float elasticity() const { return elasticity_; }
    void SetElasticity(float v) { elasticity_ = v; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool v) { inertia_ = v; }
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float v) { decelerationRate_ = v; }

    // Content units per second.
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 0); }
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 1); }

    ScrollRectEvent& onValueChanged() { return *onValueChanged_; }
    const std::shared_ptr<ScrollRectEvent>& onValueChangedShared() const { return onValueChanged_; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // "horizontal", "vertical", "inertia" (booleans), "movementType" (0..2), "elasticity",
    // "decelerationRate" (numbers); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // "content", "viewport": the rectangle of the named object.
    bool SetObjectField(std::string_view name, SceneObject& target) override;

protected:
    // Moves the content to an anchored position (axes that do not scroll keep theirs).
    virtual void SetContentAnchoredPosition(Vector2 position);

private:
    void SetNormalizedPositionOnAxis(float value, int axis);
    // The viewport's and the content's boxes in the viewport's space (the content grown to the
    // viewport's size where it is smaller).
    void UpdateBounds(Bounds& view, Bounds& content) const;
    Vector2 CalculateOffset(const Bounds& view, const Bounds& content, Vector2 delta) const;
    // Reported in the user-interface phase when anything moved since the last report.
    void ReportIfMoved();

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    Vector2 velocity_{};
    bool dragging_ = false;
    Vector2 pointerStartLocal_{};
    Vector2 contentStartPosition_{};
    Vector2 prevPosition_{};
    Bounds prevViewBounds_{};
    Bounds prevContentBounds_{};
    bool havePrev_ = false;
    int hook_ = 0;
    std::shared_ptr<ScrollRectEvent> onValueChanged_;
};

}  // namespace engine
