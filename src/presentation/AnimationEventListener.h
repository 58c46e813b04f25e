// Animation events for scripts. AnimationEventListener takes the "OnAnimationEvent" events of its
// object's clips and passes each to its typed handler, then to its script handler (the handler's
// table first when it has one). AnimationEventListenerIncludingChildren, when it starts, points the
// typed handler of a listener on every animated object of its tree (inactive ones included) at
// itself, so that one place hears them all; the children's script handlers stay. A listener
// destroyed with a script handler still set logs the object's path. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "bindings/DelegateCatalogue.h"
#include "engine/AnimationEvent.h"
#include "engine/Component.h"
#include "lunex/LuaRef.h"

namespace Framework {

// The handlers and forwarding both listeners share.
class AnimationEventHandlers {
public:
    using Handler = Delegates::System_Action_Engine_AnimationEvent;

    // Replaces the typed handler; the script handler stays.
    void AddListener(Handler handler) { _handler = std::move(handler); }
    // Replaces the script handler and its table (none: called with the event alone); the typed
    // handler stays.
    void AddListener(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerObj);
    void RemoveListener();

    bool HasTypedHandler() const { return static_cast<bool>(_handler); }
    bool HasScriptHandler() const;

protected:
    // The typed handler first, then the script one.
    void Forward(const std::shared_ptr<engine::AnimationEvent>& event);
    // Logs the path when a script handler is still set (prefix names the class), then clears all.
    void Release(std::string_view prefix, const engine::SceneObject& go);

private:
    Handler _handler;
    lunex::LuaFunctionPtr _luaHandler;
    lunex::LuaTablePtr _luaHandlerObj;
};

class AnimationEventListener : public engine::Component,
                               public engine::AnimationEventReceiver,
                               public AnimationEventHandlers {
    KIV_TYPE(AnimationEventListener, engine::Component, "Framework.AnimationEventListener")

    static constexpr const char* kFunction = "OnAnimationEvent";

    // go's listener, added when missing; null for a null object.
    static AnimationEventListener* Get(engine::SceneObject* go);

    void OnAnimationEvent(const std::shared_ptr<engine::AnimationEvent>& event) { Forward(event); }
    bool ReceiveAnimationEvent(std::string_view functionName, const std::shared_ptr<engine::AnimationEvent>& event) override;
    void OnDestroy() override;
};

class AnimationEventListenerIncludingChildren : public engine::Component, public AnimationEventHandlers {
    KIV_TYPE(AnimationEventListenerIncludingChildren, engine::Component,
             "Framework.AnimationEventListenerIncludingChildren")

    static AnimationEventListenerIncludingChildren* Get(engine::SceneObject* go);

    // What the children's listeners call.
    void OnAnyAnimationEvent(const std::shared_ptr<engine::AnimationEvent>& event) { Forward(event); }
    void Start() override;
    void OnDestroy() override;
};

}  // namespace Framework
