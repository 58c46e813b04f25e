/*
 * Ties a component to its owning object and gives it named message handlers and delayed calls.
 * Enabling, destruction and routines are handed on to the shared World and RoutineRunner. Invoke()
 * joins two of these parts: a delayed call is a routine that looks up a message handler by name
 * when it falls due. Handles of finished calls stay in invokes_ until a later call clears them, so
 * the queries ask whether a handle is running, not whether it is there.
 */
#include "engine/Component.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/RoutineRunner.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

using detail::World;

Component::Component() = default;
Component::~Component() = default;

SceneObject& Component::sceneObject() const {
    // The look-ups, AddComponent() and transform() all come through here, so they throw on a
    // detached component as well.
    if (owner_ == nullptr) throw std::logic_error("component '" + GetType().FullName() + "' is not attached");
    return *owner_;
}

Transform& Component::transform() const { return sceneObject().transform(); }

void Component::SetEnabled(bool enabled) { World::Get().SetEnabled(*this, enabled); }

bool Component::isActiveAndEnabled() const {
    // The owner is tested first because activeInHierarchy() is called through it; a detached
    // component gives false here instead of throwing.
    return owner_ != nullptr && enabled_ && awake_ && owner_->activeInHierarchy() && !dying_;
}

Component* Component::GetComponent(const TypeInfo& type) const { return sceneObject().GetComponent(type); }
Component* Component::GetComponent(std::string_view typeName) const { return sceneObject().GetComponent(typeName); }
Component* Component::AddComponent(const TypeInfo& type) { return sceneObject().AddComponent(type); }

RoutineHandle Component::StartRoutine(std::unique_ptr<Routine> routine) {
    return detail::RoutineRunner::Get().Start(*this, std::shared_ptr<Routine>(std::move(routine)));
}

RoutineHandle Component::StartRoutine(std::function<Wait()> step) {
    // Calling an empty std::function would throw at the first step, so it is turned away with a
    // default handle.
    if (!step) return {};
    return StartRoutine(Routine::From(std::move(step)));
}

void Component::StopRoutine(const RoutineHandle& routine) {
    // A handle to another component's routine is ignored.
    if (routine.Owner() == this) routine.Stop();
}

void Component::StopAllRoutines() { detail::RoutineRunner::Get().StopAll(*this); }

void Component::RegisterMessage(std::string method, MessageHandler handler) {
    for (auto& [name, h] : messages_) {
        if (name == method) {
            h = std::move(handler);
            return;
        }
    }
    messages_.emplace_back(std::move(method), std::move(handler));
}

void Component::UnregisterMessage(std::string_view method) {
    std::erase_if(messages_, [&](const auto& m) { return m.first == method; });
}

// An entry registered with an empty function counts as no handler. The pointer leads into
// messages_, so registering or unregistering a handler can invalidate it; copy the handler before
// calling it.
const Component::MessageHandler* Component::FindMessageHandler(std::string_view method) const {
    for (const auto& [name, h] : messages_) {
        if (name == method && h) return &h;
    }
    return nullptr;
}

bool Component::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "enabled" && value.is_boolean()) {
        SetEnabled(value.get<bool>());
        return true;
    }
    if (name == "hideFlags" && value.is_number_integer()) {
        SetHideFlags(static_cast<HideFlags>(value.get<int>()));
        return true;
    }
    return false;
}

void Component::DestroyRequested(bool immediate) {
    auto& w = World::Get();
    // Without an owner there is nothing to detach from, so the component is only marked.
    if (owner_ == nullptr) {
        MarkDestroyed();
        return;
    }
    if (immediate) {
        if (detail::IsTransform(*this)) {
            w.RequestDestroy(*this);  // logs the refusal
            return;
        }
        w.DestroyComponentNow(*this);
    } else {
        w.RequestDestroy(*this);
    }
}

// A rate of -1 fails the repeatRate > 0 test below, which makes this a single call.
void Component::Invoke(const std::string& method, float delay) { InvokeRepeating(method, delay, -1); }

void Component::InvokeRepeating(const std::string& method, float delay, float repeatRate) {
    // Clears finished calls so the list does not grow with every Invoke().
    std::erase_if(invokes_, [](const auto& e) { return !e.second.IsRunning(); });
    // A negative, infinite or NaN delay counts as 0.
    const double first = std::isfinite(delay) && delay > 0 ? delay : 0;
    const bool repeats = repeatRate > 0 && std::isfinite(repeatRate);
    Ref<Component> self(this);
    // The lambda is not mutable, so the flag lives behind a pointer, which copies of the step also
    // share.
    auto due = std::make_shared<bool>(false);
    auto step = Routine::From([self, method, first, repeats, repeatRate, due]() -> Wait {
        if (!*due) {
            *due = true;
            // The first step only waits; the handler runs from the second on. With a delay of 2
            // and a rate of 0.5 the waits are 2, then 0.5 after each call.
            return Wait::Seconds(first);
        }
        Component* c = self.Get();
        // The routine holds only a Ref, so it ends by itself once the component is gone.
        if (c == nullptr) return Wait::Done();
        if (const MessageHandler* handler = c->FindMessageHandler(method)) {
            const MessageHandler call = *handler;  // the handler may unregister itself
            call({});
        } else {
            Debug::LogError("Invoke: " + c->GetType().FullName() + " has no method named \"" + method + "\"");
        }
        // A missing handler does not end a repeating call: it logs an error each period until one
        // is registered or the call is cancelled.
        return repeats ? Wait::Seconds(repeatRate) : Wait::Done();
    });
    RoutineHandle h = detail::RoutineRunner::Get().Start(*this, std::shared_ptr<Routine>(std::move(step)), true);
    // A call the runner did not accept is not recorded.
    if (h.IsRunning()) invokes_.emplace_back(method, h);
}

void Component::CancelInvoke(const std::string& method) {
    // Several calls of the same name can be pending, so the search does not stop at the first.
    for (auto& [name, h] : invokes_) {
        if (name == method) h.Stop();
    }
    std::erase_if(invokes_, [](const auto& e) { return !e.second.IsRunning(); });
}

void Component::CancelInvoke() {
    for (auto& e : invokes_) e.second.Stop();
    invokes_.clear();
}

bool Component::IsInvoking(const std::string& method) const {
    for (const auto& [name, h] : invokes_) {
        if (name == method && h.IsRunning()) return true;
    }
    return false;
}

bool Component::IsInvoking() const {
    for (const auto& e : invokes_) {
        if (e.second.IsRunning()) return true;
    }
    return false;
}

}  // namespace engine
