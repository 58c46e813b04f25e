// Pointer click, down and up of a user-interface object, each with one listener, behind a click
// interval on the scaled game clock (see ClickSlots) and the single-touch guard: a click or down
// passes only while exactly one finger touches (always in the editor); an up also passes with
// several fingers down when its down was accepted. Listeners: the host callback first, then the
// script function (with its table first when one was given). Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "ui/widgets/ClickSlots.h"

namespace Framework {

class UIClickTrigger : public engine::Component,
                       public engine::IPointerClickHandler,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public trigger::ClickSlots {
    KIV_TYPE(UIClickTrigger, engine::Component, "Framework.UIClickTrigger")

    UIClickTrigger() : ClickSlots("UIClickTrigger") {}

    // The object's trigger, added when missing; null for a missing object.
    static UIClickTrigger* Get(engine::SceneObject* go);

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDestroy() override;
};

}  // namespace Framework
