/*
 * Turns pointer events into drag steps: the begin event stores a starting point, each drag event
 * raises the distance from the last point, and the end event lets clicks through again.
 */
#include "activity/DraggableButton.h"

#include "engine/RectTransformUtility.h"
#include "engine/Transform.h"

namespace com::quorrel::tessaly {

void DraggableButton::Awake() {
    Button::Awake();
    engine::Transform* parent = transform().parent();
    // The cast gives null without a parent or when the parent has a plain transform; ToLocal then
    // fails and no step is raised.
    rect_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(parent));
}

bool DraggableButton::ToLocal(const engine::PointerEventData& eventData, engine::Vector2& local) const {
    const engine::RectTransform* rect = rect_.Get();
    return rect != nullptr && engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                                  *rect, eventData.position(), eventData.pressEventCamera(), local);
}

void DraggableButton::OnBeginDrag(engine::PointerEventData& eventData) {
    engine::Vector2 position;
    if (ToLocal(eventData, position)) lastMousePosition_ = position;
}

void DraggableButton::OnDrag(engine::PointerEventData& eventData) {
    engine::Vector2 position;
    if (ToLocal(eventData, position)) {
        // A step, not the total: positions 10, 14, 15 raise 4, then 1.
        delta_ = position - lastMousePosition_;
        onDrag_->Invoke(delta_);
        lastMousePosition_ = position;
    }
    isDragging_ = true;
}

void DraggableButton::OnEndDrag(engine::PointerEventData& /*eventData*/) { isDragging_ = false; }

void DraggableButton::OnPointerClick(engine::PointerEventData& eventData) {
    // Depends on event order: a click is dropped only if it arrives before OnEndDrag.
    if (!isDragging_) Button::OnPointerClick(eventData);
}

}  // namespace com::quorrel::tessaly
