/*
 * Binds both animation event listeners to Lua through one template, since they offer the same
 * functions. The small adapters turn the inherited AddListener overloads and RemoveListener into
 * plain functions on the concrete type T.
 */
#include "presentation/AnimationEventListenerWrap.h"

#include <utility>

#include "lunex/Wrap.h"
#include "presentation/AnimationEventListener.h"

namespace {

using Framework::AnimationEventHandlers;

// One argument: a function (or delegate) that becomes the typed handler; two: the script handler
// and its table.
template <class T>
void AddTyped(T& self, AnimationEventHandlers::Handler handler) {
    self.AddListener(std::move(handler));
}
template <class T>
void AddScript(T& self, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerObj) {
    self.AddListener(std::move(handler), std::move(handlerObj));
}
template <class T>
void Remove(T& self) {
    self.RemoveListener();
}

// T supplies the script type and its own Get, while AddName is the method name handed to the
// overload set.
template <class T, lunex::FixedString AddName>
void RegisterListener(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    // Offers both forms under one script name: a handler alone goes to AddTyped, a handler with a
    // table to AddScript.
    L.AddFunction("AddListener", lunex::Overloads<T, AddName, &AddTyped<T>, &AddScript<T>>);
    L.AddFunction("RemoveListener", lunex::Fn<&Remove<T>>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

}  // namespace

void Framework_AnimationEventListenerWrap::Register(lunex::LuaState& L) {
    RegisterListener<Framework::AnimationEventListener, "AddListener">(L);
}

void Framework_AnimationEventListenerIncludingChildrenWrap::Register(lunex::LuaState& L) {
    RegisterListener<Framework::AnimationEventListenerIncludingChildren, "AddListener">(L);
}
