/*
 * Registers UIDragTrigger with the Lua state as a class whose base is engine::Component. The
 * listener macros deal with the three add methods, both here and inside Register, while Get and
 * the remove methods are bound directly. The event methods take their event by reference, so small
 * local functions stand between them and the shared pointer a script call supplies.
 */
#include "ui/widgets/UIDragTriggerWrap.h"

#include <memory>
#include <utility>

#include "lunex/Wrap.h"
#include "ui/widgets/PointerListenerForms.h"
#include "ui/widgets/UIDragTrigger.h"

namespace {

using Framework::UIDragTrigger;
KIV_POINTER_LISTENER_FORMS(UIDragTrigger, AddDragListener)
KIV_POINTER_LISTENER_FORMS(UIDragTrigger, AddBeginDragListener)
KIV_POINTER_LISTENER_FORMS(UIDragTrigger, AddEndDragListener)

using Event = std::shared_ptr<engine::PointerEventData>;
// An empty event pointer makes the call do nothing, because OnDrag needs an object to refer to.
void Drag(UIDragTrigger& self, Event e) {
    if (e) self.OnDrag(*e);
}
void Begin(UIDragTrigger& self, Event e) {
    if (e) self.OnBeginDrag(*e);
}
void End(UIDragTrigger& self, Event e) {
    if (e) self.OnEndDrag(*e);
}

}  // namespace

void Framework_UIDragTriggerWrap::Register(lunex::LuaState& L) {
    using T = UIDragTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    KIV_ADD_LISTENER_FORMS(T, AddDragListener);
    KIV_ADD_LISTENER_FORMS(T, AddBeginDragListener);
    KIV_ADD_LISTENER_FORMS(T, AddEndDragListener);
    L.AddFunction("RemoveDragListener", lunex::Fn<&T::RemoveDragListener>);
    L.AddFunction("RemoveBeginDragListener", lunex::Fn<&T::RemoveBeginDragListener>);
    L.AddFunction("RemoveEndDragListener", lunex::Fn<&T::RemoveEndDragListener>);
    L.AddFunction("OnDrag", lunex::Fn<&Drag>);
    L.AddFunction("OnBeginDrag", lunex::Fn<&Begin>);
    L.AddFunction("OnEndDrag", lunex::Fn<&End>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
