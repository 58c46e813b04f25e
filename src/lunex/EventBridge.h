// Typed user-interface events of no or one argument as states with reporting callbacks bind them:
// AddListener, RemoveListener and Invoke, each listener a script function. A function becomes its
// one reporting callback (CheckDelegate), so adding a function twice adds it twice and
// RemoveListener with the same function takes one of them away; errors inside a listener go to
// the state's error hook.
//
//   lunex::EventBridge<engine::ToggleEvent, bool>::Register(L);
#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/ui/UIEvent.h"
#include "lunex/CheckedDelegate.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace lunex {

namespace detail {
template <class... A>
struct EventActionOf;
}  // namespace detail

LUNEX_DELEGATE(EventActionVoid, "Engine.Events.UIAction", void());
LUNEX_DELEGATE(EventActionBool, "Engine.Events.UIAction`1[bool]", void(bool));
LUNEX_DELEGATE(EventActionFloat, "Engine.Events.UIAction`1[float]", void(float));
LUNEX_DELEGATE(EventActionInt, "Engine.Events.UIAction`1[int]", void(int));
LUNEX_DELEGATE(EventActionString, "Engine.Events.UIAction`1[string]", void(std::string_view));
LUNEX_DELEGATE(EventActionVector2, "Engine.Events.UIAction`1[Engine.Vector2]", void(engine::Vector2));

namespace detail {
template <>
struct EventActionOf<> { using type = EventActionVoid; };
template <>
struct EventActionOf<bool> { using type = EventActionBool; };
template <>
struct EventActionOf<float> { using type = EventActionFloat; };
template <>
struct EventActionOf<int> { using type = EventActionInt; };
template <>
struct EventActionOf<std::string> { using type = EventActionString; };
template <>
struct EventActionOf<engine::Vector2> { using type = EventActionVector2; };
}  // namespace detail

// The listener callback type of an event with arguments of types A (none or one).
template <class... A>
using EventAction = typename detail::EventActionOf<A...>::type;

template <class E, class... A>
struct EventBridge {
    using D = EventAction<A...>;

    // The callback's bridge identifies the listener: the same function gives the same bridge.
    static std::shared_ptr<const void> KeyOf(const D& d) { return std::shared_ptr<const void>(std::shared_ptr<void>(), d.Target()); }

    static void AddListener(E& self, CheckedArg<D> arg) {
        if (!arg.callback) return;
        D callback = arg.callback;
        self.AddListener([callback](A... a) { callback(a...); }, KeyOf(callback));
    }
    static bool RemoveListener(E& self, CheckedArg<D> arg) {
        if (!arg.callback) return false;
        const void* target = arg.callback.Target();
        return self.RemoveListenerByKey([target](const std::shared_ptr<const void>& key) { return key.get() == target; });
    }
    static void Invoke(E& self, A... a) { self.Invoke(a...); }
    static void RemoveAllListeners(E& self) { self.RemoveAllListeners(); }
    static std::shared_ptr<E> New() { return std::make_shared<E>(); }

    // The event class in the open module, under its type's simple name or scriptName.
    static void Register(LuaState& L, const char* scriptName = nullptr) {
        L.OpenClass(E::StaticType(), &engine::UIEventBase::StaticType(), scriptName);
        L.AddFunction("New", Fn<&New>);
        L.AddFunction("AddListener", Fn<&AddListener>);
        L.AddFunction("RemoveListener", Fn<&RemoveListener>);
        L.AddFunction("RemoveAllListeners", Fn<&RemoveAllListeners>);
        L.AddFunction("Invoke", Fn<&Invoke>);
        L.AddFunction("__tostring", ToString);
        L.CloseClass();
    }
};

}  // namespace lunex
