// A button of the module's panels that can also be dragged: each drag step is raised as onDrag with
// the step in the parent's local units, and a click during a drag is dropped. The button never
// moves itself; listeners move what they like by the step. Main thread only.
#pragma once

#include <memory>

#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace com::quorrel::tessaly {

// One drag step, in the parent rectangle's local units.
class DragEvent : public engine::UIEvent<engine::Vector2> {
    KIV_TYPE(DragEvent, engine::UIEventBase, "com.quorrel.tessaly.DragEvent")
};

class DraggableButton : public engine::Button,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
    KIV_TYPE(DraggableButton, engine::Button, "com.quorrel.tessaly.DraggableButton")
public:
    DragEvent& onDrag() { return *onDrag_; }
    const std::shared_ptr<DragEvent>& onDragShared() const { return onDrag_; }
    void SetOnDrag(std::shared_ptr<DragEvent> e) {
        if (e) onDrag_ = std::move(e);
    }
    bool isDragging() const { return isDragging_; }

    // Takes the parent's rectangle, in whose local space steps are measured.
    void Awake() override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    // Passed to the button only while no drag is in progress.
    void OnPointerClick(engine::PointerEventData& eventData) override;

private:
    // The pointer in the parent's local space with the event's camera; false when it cannot be
    // converted (no parent rectangle, or the plane cannot be reached).
    bool ToLocal(const engine::PointerEventData& eventData, engine::Vector2& local) const;

    std::shared_ptr<DragEvent> onDrag_ = std::make_shared<DragEvent>();
    bool isDragging_ = false;
    engine::Ref<engine::RectTransform> rect_;
    engine::Vector2 lastMousePosition_{};
    engine::Vector2 delta_{};
};

}  // namespace com::quorrel::tessaly
