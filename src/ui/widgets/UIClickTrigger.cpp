/*
 * Filters pointer events before the inherited click slots see them. Each handler tests the
 * interval first and the touches second, and only an event that passes both reaches the matching
 * Accept method.
 */
#include "ui/widgets/UIClickTrigger.h"

#include "ui/widgets/TriggerCalls.h"

namespace Framework {

UIClickTrigger* UIClickTrigger::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    if (auto* found = go->GetComponent<UIClickTrigger>()) return found;
    return go->AddComponent<UIClickTrigger>();
}

void UIClickTrigger::OnPointerClick(engine::PointerEventData& eventData) {
    if (PastInterval() && trigger::SingleTouch()) AcceptClick(eventData);
}

void UIClickTrigger::OnPointerDown(engine::PointerEventData& eventData) {
    if (PastInterval() && trigger::SingleTouch()) AcceptDown(eventData);
}

void UIClickTrigger::OnPointerUp(engine::PointerEventData& eventData) {
    // If a second finger lands between down and up, SingleTouch fails, but the accepted down still
    // lets its up through, so the listener is not left with an unfinished press.
    if (PastInterval() && (trigger::SingleTouch() || isClickDown())) AcceptUp(eventData);
}

void UIClickTrigger::OnDestroy() { ReportBoundListeners(&sceneObject()); }

}  // namespace Framework
