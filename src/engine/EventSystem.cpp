#include "engine/EventSystem.h"

#include <vector>

namespace engine {

namespace {
Ref<EventSystem>& Current() {
    static Ref<EventSystem> current;
    return current;
}
}  // namespace

EventSystem* EventSystem::current() { return Current().Get(); }

void EventSystem::Awake() {
    if (!Current()) Current() = Ref<EventSystem>(this);
}

void EventSystem::OnDestroy() {
    if (Current().Get() == this) Current().Reset();
}

bool ExecuteEvents::ExecutePointerClick(SceneObject& target, PointerEventData& eventData) {
    // Handles, so that a handler that destroys a later component does not leave it dangling.
    std::vector<Ref<Component>> handlers;
    for (int i = 0; i < target.componentCount(); ++i) {
        Component* c = target.GetComponentAtIndex(i);
        if (dynamic_cast<IPointerClickHandler*>(c) != nullptr) handlers.emplace_back(c);
    }
    bool handled = false;
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.Get();
        if (c == nullptr || !c->isActiveAndEnabled()) continue;
        dynamic_cast<IPointerClickHandler*>(c)->OnPointerClick(eventData);
        handled = true;
    }
    return handled;
}

}  // namespace engine
