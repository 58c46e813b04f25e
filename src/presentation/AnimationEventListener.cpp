/*
 * Delivers animation events to a typed handler and a script handler. On a single object the path
 * runs from ReceiveAnimationEvent through OnAnimationEvent to Forward. For a whole tree, Start
 * installs a typed handler on the listeners of the animated objects, and that handler leads to the
 * parent's OnAnyAnimationEvent and its own Forward.
 */
#include "presentation/AnimationEventListener.h"

#include <utility>
#include <vector>

#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "engine/Animation.h"
#include "engine/Animator.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "presentation/TreeComponents.h"

namespace Framework {

namespace {

// A reference can be set and still be dead, so both conditions are checked before a call into Lua.
bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

}  // namespace

void AnimationEventHandlers::AddListener(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerObj) {
    _luaHandler = std::move(handler);
    _luaHandlerObj = std::move(handlerObj);
}

void AnimationEventHandlers::RemoveListener() {
    _handler = nullptr;
    _luaHandler.reset();
    _luaHandlerObj.reset();
}

bool AnimationEventHandlers::HasScriptHandler() const { return Bound(_luaHandler.get()); }

void AnimationEventHandlers::Forward(const std::shared_ptr<engine::AnimationEvent>& event) {
    // Copies: a handler may replace or remove the handlers while it runs.
    if (Handler typed = _handler) typed(event);
    lunex::LuaFunctionPtr fn = _luaHandler;
    if (!Bound(fn.get())) return;
    lunex::LuaTablePtr obj = _luaHandlerObj;
    // With a missing or dead table the function is still called, but with the event as its only
    // argument.
    if (Bound(obj.get())) {
        fn->Invoke<void>(obj, event);
    } else {
        fn->Invoke<void>(event);
    }
}

void AnimationEventHandlers::Release(std::string_view prefix, const engine::SceneObject& go) {
    // Must come before RemoveListener, which clears the reference this check looks at.
    if (HasScriptHandler()) UIEventUtil::LogErrorGOPath(prefix, &go);
    RemoveListener();
}

AnimationEventListener* AnimationEventListener::Get(engine::SceneObject* go) {
    return SceneNodeUtil::AddComponentOnce<AnimationEventListener>(go);
}

bool AnimationEventListener::ReceiveAnimationEvent(std::string_view functionName,
                                                   const std::shared_ptr<engine::AnimationEvent>& event) {
    // False tells the caller that the event was not taken; other function names are left alone.
    if (functionName != kFunction) return false;
    OnAnimationEvent(event);
    return true;
}

void AnimationEventListener::OnDestroy() { Release("AnimationEventListener._luaHandler", sceneObject()); }

AnimationEventListenerIncludingChildren* AnimationEventListenerIncludingChildren::Get(engine::SceneObject* go) {
    return SceneNodeUtil::AddComponentOnce<AnimationEventListenerIncludingChildren>(go);
}

void AnimationEventListenerIncludingChildren::Start() {
    std::vector<engine::Ref<engine::Animator>> animators;
    std::vector<engine::Ref<engine::Animation>> animations;
    Kiv::CollectInTree(transform(), true, animators);
    Kiv::CollectInTree(transform(), true, animations);
    // The children's listeners keep this handler and may outlive the parent, so it holds a Ref and
    // checks it on each event instead of capturing a bare pointer.
    const engine::Ref<AnimationEventListenerIncludingChildren> self(this);
    const Handler forward = [self](const std::shared_ptr<engine::AnimationEvent>& e) {
        if (auto* parent = self.Get()) parent->OnAnyAnimationEvent(e);
    };
    auto hook = [&](engine::Component* animated) {
        if (animated == nullptr) return;
        if (auto* listener = AnimationEventListener::Get(&animated->sceneObject())) listener->AddListener(forward);
    };
    // An object with both an Animator and an Animation is hooked twice, but the second AddListener
    // replaces the first, so an event still arrives once. Objects added to the tree after Start
    // are not hooked.
    for (const auto& a : animators) hook(a.Get());
    for (const auto& a : animations) hook(a.Get());
}

void AnimationEventListenerIncludingChildren::OnDestroy() {
    Release("AnimationEventListenerIncludingChildren._luaHandler", sceneObject());
}

}  // namespace Framework
