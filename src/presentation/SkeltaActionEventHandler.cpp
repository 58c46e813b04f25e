/*
 * Forwards animation notifications from a skeletal component to a single listener. Start finds the
 * animation state and subscribes three callbacks; each one passes through an On method to Report,
 * which stores the names in the shared entry, and then Callback hands them to the typed or script
 * listener. The entry comes into being with the first listener, and notifications that arrive
 * before that are dropped, not queued. OnDestroy takes the subscriptions off and frees the entry.
 */
#include "presentation/SkeltaActionEventHandler.h"

#include <utility>

namespace Kiv {

using mw::skeletal::TrackEntry;

// Clears both kinds of listener along with the last reported names, so after a new registration
// just one kind can be set.
void SkeltaActionEventHandler::EventEntry::Reset() {
    handler = nullptr;
    actionName.clear();
    eventName.clear();
    eventPara.clear();
    luaHandler.reset();
    luaHandlerTarget.reset();
}

// Creates the entry on first use. The On methods take its absence to mean that nobody listens.
SkeltaActionEventHandler::EventEntry& SkeltaActionEventHandler::Entry() {
    if (!_eventHandler) _eventHandler = std::make_unique<EventEntry>();
    return *_eventHandler;
}

void SkeltaActionEventHandler::AddActionEventListener(ActionHandler handler) {
    EventEntry& e = Entry();
    e.Reset();
    e.handler = std::move(handler);
}

void SkeltaActionEventHandler::AddActionEventListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    EventEntry& e = Entry();
    e.Reset();
    e.luaHandler = std::move(fn);
    e.luaHandlerTarget = std::move(target);
}

void SkeltaActionEventHandler::Start() {
    _mySkeletonAnimation = engine::Ref<mw::skeletal::SkeletonAnimation>(GetComponent<mw::skeletal::SkeletonAnimation>());
    if (_mySkeletonAnimation) {
        _state = _mySkeletonAnimation->AnimationState();
    } else {
        // Looked up just when there is no scene component, so at most one of the two references is
        // set; OnActionComplete relies on that.
        _mySkeletonGraphic = engine::Ref<mw::skeletal::SkeletonGraphic>(GetComponent<mw::skeletal::SkeletonGraphic>());
        if (_mySkeletonGraphic) _state = _mySkeletonGraphic->AnimationState();
    }
    if (!_state) return;
    // The callbacks hold the component by handle: a notification after it is gone does nothing.
    engine::Ref<SkeltaActionEventHandler> self(this);
    _onStart = [self](const std::shared_ptr<TrackEntry>& entry) {
        if (self) self->OnActionStart(entry);
    };
    _onComplete = [self](const std::shared_ptr<TrackEntry>& entry) {
        if (self) self->OnActionComplete(entry);
    };
    _onEvent = [self](const std::shared_ptr<TrackEntry>& entry, const std::shared_ptr<mw::skeletal::Event>& e) {
        if (self) self->OnActionEvent(entry, e);
    };
    _state->onStart += _onStart;
    _state->onComplete += _onComplete;
    _state->onEvent += _onEvent;
}

void SkeltaActionEventHandler::OnDestroy() {
    if (_state) {
        // Removal needs the same delegates that were added, which is why Start keeps them as
        // members.
        _state->onStart -= _onStart;
        _state->onComplete -= _onComplete;
        _state->onEvent -= _onEvent;
        _state.reset();
    }
    if (_eventHandler) _eventHandler->Reset();
    _eventHandler.reset();
}

void SkeltaActionEventHandler::OnActionStart(const std::shared_ptr<TrackEntry>& entry) {
    if (!_eventHandler) return;
    Report(entry, ACTIONSTART, {});
}

void SkeltaActionEventHandler::OnActionComplete(const std::shared_ptr<TrackEntry>& entry) {
    if (!_eventHandler) return;
    // A looping component never reports completions, whatever its entry does.
    const bool reported = (_mySkeletonAnimation && !_mySkeletonAnimation->loop()) ||
                          (_mySkeletonGraphic && !_mySkeletonGraphic->startingLoop());
    if (!reported) return;
    Report(entry, ACTIONCOMPLETE, {});
}

void SkeltaActionEventHandler::OnActionEvent(const std::shared_ptr<TrackEntry>& entry,
                                             const std::shared_ptr<mw::skeletal::Event>& e) {
    // Report dereferences the entry unchecked, so each caller tests it first.
    if (!_eventHandler || !e) return;
    const std::string name = e->Data() ? e->Data()->Name() : std::string();
    Report(entry, name, e->String().value_or(std::string()));
}

// A start of clip "run" is stored and sent as "run", "actionStart" and an empty parameter. A
// missing entry or animation gives an empty action name.
void SkeltaActionEventHandler::Report(const std::shared_ptr<TrackEntry>& entry, const std::string& eventName,
                                      std::string parameter) {
    EventEntry& e = *_eventHandler;
    e.actionName = entry && entry->animation() ? entry->animation()->Name() : std::string();
    e.eventName = eventName;
    e.eventPara = std::move(parameter);
    Callback();
}

void SkeltaActionEventHandler::Callback() {
    // Copies: a listener may replace itself while it runs.
    const EventEntry e = *_eventHandler;
    if (e.handler) e.handler(e.actionName, e.eventName, e.eventPara);
    // A script function can die before this component does, so it is checked at each call.
    if (e.luaHandler && e.luaHandler->IsAlive()) {
        if (e.luaHandlerTarget && e.luaHandlerTarget->IsAlive()) {
            e.luaHandler->Invoke<void>(e.luaHandlerTarget, e.actionName, e.eventName, e.eventPara);
        } else {
            e.luaHandler->Invoke<void>(e.actionName, e.eventName, e.eventPara);
        }
    }
}

}  // namespace Kiv
