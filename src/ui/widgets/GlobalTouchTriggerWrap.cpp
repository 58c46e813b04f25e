/*
 * Registers GlobalTouchTrigger as a script class. Its listener methods are overloaded and use
 * default arguments, so macros generate one plain function for each accepted form, and Register
 * groups those functions under the method's script name. Typed callbacks pass through ToAction on
 * their way to the host-side overloads, while script functions go to the trigger unchanged.
 */
#include "ui/widgets/GlobalTouchTriggerWrap.h"

#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/GlobalTouchTrigger.h"

namespace {

using Kiv::GlobalTouchTrigger;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using Action = Delegates::System_Action;

// An empty callback must become an empty Action. Wrapped in a lambda it would count as set, pass
// the trigger's test before the call, and then be invoked with nothing behind it.
GlobalTouchTrigger::Action ToAction(Action a) {
    if (!a) return nullptr;
    return [a = std::move(a)] { a(); };
}

// A script function always takes the script form; only a typed callback takes the host form.
#define KIV_TOUCH_SCRIPT_FORMS(Name)                                                                         \
    void Name##1(GlobalTouchTrigger& self, Fn f) { self.Name(std::move(f)); }                             \
    void Name##2(GlobalTouchTrigger& self, Fn f, Table t) { self.Name(std::move(f), std::move(t)); }
// The result type of ToAction selects the trigger's Action overload. The suffix H keeps the
// generated name apart from the script forms 1 and 2.
#define KIV_TOUCH_HOST_FORM(Name) \
    void Name##H(GlobalTouchTrigger& self, Action a) { self.Name(ToAction(std::move(a))); }

// All seven gesture kinds get script forms, but only click, drag, drag end and down get a host
// form, because the trigger has an Action overload for just those four.
KIV_TOUCH_SCRIPT_FORMS(AddClickListener)
KIV_TOUCH_SCRIPT_FORMS(AddDragListener)
KIV_TOUCH_SCRIPT_FORMS(AddDragEndListener)
KIV_TOUCH_SCRIPT_FORMS(AddDownListener)
KIV_TOUCH_SCRIPT_FORMS(AddDragBeginListener)
KIV_TOUCH_SCRIPT_FORMS(AddUpListener)
KIV_TOUCH_SCRIPT_FORMS(AddMultDragListener)
KIV_TOUCH_HOST_FORM(AddClickListener)
KIV_TOUCH_HOST_FORM(AddDragListener)
KIV_TOUCH_HOST_FORM(AddDragEndListener)
KIV_TOUCH_HOST_FORM(AddDownListener)

#undef KIV_TOUCH_SCRIPT_FORMS
#undef KIV_TOUCH_HOST_FORM

void SetIgnore0(GlobalTouchTrigger& self) { self.SetIsIgnoreUIThrough(); }
// A function pointer carries no default argument, so the form without a value is a separate
// function, which turns the setting off.
void SetIgnore1(GlobalTouchTrigger& self, bool on) { self.SetIsIgnoreUIThrough(on); }
// Stop is a static data member, so reading and writing it need functions of their own.
bool GetStop() { return GlobalTouchTrigger::Stop; }
void SetStop(bool on) { GlobalTouchTrigger::Stop = on; }

}  // namespace

// The functions and the variable attach to the class opened first, so they must all be added
// before CloseClass.
void Kiv_GlobalTouchTriggerWrap::Register(lunex::LuaState& L) {
    using T = GlobalTouchTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    L.AddFunction("SetIsIgnoreUIThrough", lunex::Overloads<T, "SetIsIgnoreUIThrough", &SetIgnore0, &SetIgnore1>);
    L.AddFunction("AddClickListener",
                  lunex::Overloads<T, "AddClickListener", &AddClickListener1, &AddClickListener2, &AddClickListenerH>);
    L.AddFunction("AddDragListener",
                  lunex::Overloads<T, "AddDragListener", &AddDragListener1, &AddDragListener2, &AddDragListenerH>);
    L.AddFunction("AddDragEndListener", lunex::Overloads<T, "AddDragEndListener", &AddDragEndListener1,
                                                         &AddDragEndListener2, &AddDragEndListenerH>);
    L.AddFunction("AddDownListener",
                  lunex::Overloads<T, "AddDownListener", &AddDownListener1, &AddDownListener2, &AddDownListenerH>);
    // Drag begin, up and the two-finger drag have no host form to list.
    L.AddFunction("AddDragBeginListener",
                  lunex::Overloads<T, "AddDragBeginListener", &AddDragBeginListener1, &AddDragBeginListener2>);
    L.AddFunction("AddUpListener", lunex::Overloads<T, "AddUpListener", &AddUpListener1, &AddUpListener2>);
    L.AddFunction("AddMultDragListener",
                  lunex::Overloads<T, "AddMultDragListener", &AddMultDragListener1, &AddMultDragListener2>);
    L.AddFunction("RemoveTouchListener", lunex::Fn<&T::RemoveTouchListener>);
    L.AddFunction("IsPointerOverUIObject", lunex::Fn<&T::IsPointerOverUIObject>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Registered on the class rather than on an object: a script that sets it pauses the polling
    // of every trigger.
    L.AddVariable("Stop", lunex::Getter<&GetStop>, lunex::Setter<&SetStop>);
    L.CloseClass();
}
