// Pointer events of the user interface: the event system of the scene (the first one awake is
// current), the record of one pointer event, and the handler interface for clicks. A component
// that implements IPointerClickHandler receives the clicks delivered to its scene object.
// Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {

class EventSystem : public Component {
    KIV_TYPE(EventSystem, Component, "Engine.EventSystems.EventSystem")

    // The current event system, or null.
    static EventSystem* current();

    void Awake() override;
    void OnDestroy() override;
};

// One pointer event: where on the screen it happened (pixels, origin bottom-left) and which event
// system it belongs to.
class PointerEventData : public Typed {
    KIV_TYPE(PointerEventData, Typed, "Engine.EventSystems.PointerEventData")

    explicit PointerEventData(EventSystem* eventSystem = nullptr) : eventSystem_(eventSystem) {}

    EventSystem* eventSystem() const { return eventSystem_.Get(); }
    Vector2 position() const { return position_; }
    void SetPosition(Vector2 p) { position_ = p; }

private:
    Ref<EventSystem> eventSystem_;
    Vector2 position_{};
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

struct ExecuteEvents {
    // Calls OnPointerClick of every active, enabled click handler on `target` itself (not its
    // parents), in component order. True when one handled it.
    static bool ExecutePointerClick(SceneObject& target, PointerEventData& eventData);
};

}  // namespace engine
