// Pointer click, down and up of a scene object, each with one listener, behind the click interval
// of ClickSlots and nothing else: unlike UIClickTrigger it takes events however many fingers touch
// the screen. An up passes only after an accepted down. Listeners: the host callback first, then
// the script function (with its table first when one was given). Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/PhysicsRaycaster.h"
#include "ui/widgets/ClickSlots.h"

namespace Kiv {

class MultiClickTrigger : public engine::Component,
                          public engine::IPointerClickHandler,
                          public engine::IPointerDownHandler,
                          public engine::IPointerUpHandler,
                          public Framework::trigger::ClickSlots {
    KIV_TYPE(MultiClickTrigger, engine::Component, "Kiv.MultiClickTrigger")

    MultiClickTrigger() : ClickSlots("MultiClickTrigger") {}

    // The object's trigger, added when missing; null for a missing object.
    static MultiClickTrigger* Get(engine::SceneObject* go);
    // Never assigned: scripts that ask get none.
    static engine::PhysicsRaycaster* physicsRaycaster() { return nullptr; }

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDestroy() override;
};

}  // namespace Kiv
