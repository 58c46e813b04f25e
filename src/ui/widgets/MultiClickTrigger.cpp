/*
 * Passes pointer events on to the listeners held by ClickSlots when the click interval allows it.
 * Each handler tests first and then calls the matching accept method.
 */
#include "ui/widgets/MultiClickTrigger.h"

namespace Kiv {

MultiClickTrigger* MultiClickTrigger::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    if (auto* found = go->GetComponent<MultiClickTrigger>()) return found;
    return go->AddComponent<MultiClickTrigger>();
}

void MultiClickTrigger::OnPointerClick(engine::PointerEventData& eventData) {
    if (PastInterval()) AcceptClick(eventData);
}

void MultiClickTrigger::OnPointerDown(engine::PointerEventData& eventData) {
    if (PastInterval()) AcceptDown(eventData);
}

void MultiClickTrigger::OnPointerUp(engine::PointerEventData& eventData) {
    // An up also needs a recorded down, so a release whose press was refused reaches no listener.
    if (PastInterval() && isClickDown()) AcceptUp(eventData);
}

void MultiClickTrigger::OnDestroy() { ReportBoundListeners(&sceneObject()); }

}  // namespace Kiv
