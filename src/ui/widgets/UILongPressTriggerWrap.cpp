/*
 * Exposes the long-press trigger to scripts. Listeners arrive either as a script function with its
 * table or as a delegate, and end up in the matching C++ overload; pointer events can be passed in
 * by hand.
 */
#include "ui/widgets/UILongPressTriggerWrap.h"

#include <memory>
#include <utility>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/UILongPressTrigger.h"

namespace {

using Framework::UILongPressTrigger;
using Handler = Delegates::Framework_UILongPressTrigger_LongPressEntry_LongPressHandler;

// Replaces the whole schedule. A running press reads the new delays when it schedules its next
// step; the delay already pending is unchanged.
void SetTriggerTime(UILongPressTrigger& self, std::vector<float> delays) { self.SetTriggerTime(std::move(delays)); }

// (function, table, parameter) keeps the script function; (function or handler, parameter) runs
// through a handler, a lone function being turned into one on the way in.
void AddScript(UILongPressTrigger& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t, lunex::Value p) {
    self.AddLongPressListener(std::move(f), std::move(t), std::move(p));
}
void AddHandler(UILongPressTrigger& self, Handler d, lunex::Value p) {
    UILongPressTrigger::LongPressHandler handler;
    // An empty delegate must leave the handler empty too: a closure around it would make
    // HasListener true and call nothing valid.
    if (d) handler = [d = std::move(d)](int index, const lunex::Value& param) { d(index, param); };
    self.AddLongPressListener(std::move(handler), std::move(p));
}

using Event = std::shared_ptr<engine::PointerEventData>;
void Down(UILongPressTrigger& self, Event e) {
    // A nil event is ignored: the press does not start and no error is raised.
    if (e) self.OnPointerDown(*e);
}
void Up(UILongPressTrigger& self, Event e) {
    if (e) self.OnPointerUp(*e);
}
int GetIndex(UILongPressTrigger& self) { return self.triggerIndex; }

}  // namespace

void Framework_UILongPressTriggerWrap::Register(lunex::LuaState& L) {
    using T = UILongPressTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    L.AddFunction("SetTriggerTime", lunex::Fn<&SetTriggerTime>);
    // Told apart by their arguments: two for the delegate form, three for function, table and
    // parameter.
    L.AddFunction("AddLongPressListener", lunex::Overloads<T, "AddLongPressListener", &AddHandler, &AddScript>);
    L.AddFunction("RemoveLongPressListener", lunex::Fn<&T::RemoveLongPressListener>);
    L.AddFunction("OnPointerDown", lunex::Fn<&Down>);
    L.AddFunction("OnPointerUp", lunex::Fn<&Up>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // No setter, so scripts can read the step index but not move it.
    L.AddVariable("triggerIndex", lunex::Getter<&GetIndex>, nullptr);
    L.CloseClass();
}
