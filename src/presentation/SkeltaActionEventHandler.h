// Passes a skeletal character's animation notifications (a clip started, a clip completed, a
// keyed event) to one listener: a typed callback or a script function with its table. It wires
// itself to the scene animation component of its object when it starts, else to the
// user-interface one; nothing reaches it before it has started. A component set to loop reports
// no completions. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"
#include "middleware/skeletal/SkeletonComponents.h"

namespace Kiv {

class SkeltaActionEventHandler : public engine::Component {
    KIV_TYPE(SkeltaActionEventHandler, engine::Component, "Kiv.SkeltaActionEventHandler")

    // (action, event, parameter).
    using ActionHandler = Delegates::System_Action_string_string_string;

    // The event names of starts and completions, read when a notification arrives.
    static inline std::string ACTIONSTART = "actionStart";
    static inline std::string ACTIONCOMPLETE = "actionComplete";

    struct EventEntry {
        ActionHandler handler;
        std::string actionName;
        std::string eventName;
        std::string eventPara;
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaHandlerTarget;

        void Reset();
    };

    // Either form replaces the listener of either kind.
    void AddActionEventListener(ActionHandler handler);
    // Called as fn(target, action, event, parameter), or fn(action, event, parameter) without a
    // target.
    void AddActionEventListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target);

    // None before the first listener and after destruction.
    const EventEntry* eventEntry() const { return _eventHandler.get(); }

    void Start() override;
    void OnDestroy() override;

private:
    void OnActionStart(const std::shared_ptr<mw::skeletal::TrackEntry>& entry);
    void OnActionComplete(const std::shared_ptr<mw::skeletal::TrackEntry>& entry);
    void OnActionEvent(const std::shared_ptr<mw::skeletal::TrackEntry>& entry,
                       const std::shared_ptr<mw::skeletal::Event>& e);
    void Report(const std::shared_ptr<mw::skeletal::TrackEntry>& entry, const std::string& eventName,
                std::string parameter);
    void Callback();
    EventEntry& Entry();

    engine::Ref<mw::skeletal::SkeletonAnimation> _mySkeletonAnimation;
    engine::Ref<mw::skeletal::SkeletonGraphic> _mySkeletonGraphic;
    std::unique_ptr<EventEntry> _eventHandler;
    // What it subscribed, to take it off again.
    std::shared_ptr<mw::skeletal::AnimationState> _state;
    mw::skeletal::AnimationState::TrackEntryDelegate _onStart;
    mw::skeletal::AnimationState::TrackEntryDelegate _onComplete;
    mw::skeletal::AnimationState::TrackEntryEventDelegate _onEvent;
};

}  // namespace Kiv
