#include "ui/widgets/UIDragTriggerWrap.h"

#include <memory>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/UIDragTrigger.h"

namespace {

using Framework::UIDragTrigger;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using PointerAction = Delegates::System_Action_Engine_EventSystems_PointerEventData_object;

UIDragTrigger::DragHandler FromDelegate(PointerAction d) {
    if (!d) return {};
    return [d = std::move(d)](engine::PointerEventData& e, const lunex::Value& param) { d(e.Share(), param); };
}

// The five forms of each add: (function), (function, table), (function, table, parameter),
// (callback), (callback, parameter).
#define KIV_DRAG_FORMS(Name)                                                                              \
    void Name##F1(UIDragTrigger& self, Fn f) { self.Name(std::move(f)); }                                 \
    void Name##F2(UIDragTrigger& self, Fn f, Table t) { self.Name(std::move(f), std::move(t)); }          \
    void Name##F3(UIDragTrigger& self, Fn f, Table t, lunex::Value p) {                                   \
        self.Name(std::move(f), std::move(t), std::move(p));                                               \
    }                                                                                                      \
    void Name##D1(UIDragTrigger& self, PointerAction d) { self.Name(FromDelegate(std::move(d))); }        \
    void Name##D2(UIDragTrigger& self, PointerAction d, lunex::Value p) {                                 \
        self.Name(FromDelegate(std::move(d)), std::move(p));                                               \
    }
KIV_DRAG_FORMS(AddDragListener)
KIV_DRAG_FORMS(AddBeginDragListener)
KIV_DRAG_FORMS(AddEndDragListener)
#undef KIV_DRAG_FORMS

using Event = std::shared_ptr<engine::PointerEventData>;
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

#define KIV_DRAG_ADD(Name) \
    L.AddFunction(#Name, lunex::Overloads<T, #Name, &Name##F1, &Name##D1, &Name##F2, &Name##D2, &Name##F3>)

void Framework_UIDragTriggerWrap::Register(lunex::LuaState& L) {
    using T = UIDragTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    KIV_DRAG_ADD(AddDragListener);
    KIV_DRAG_ADD(AddBeginDragListener);
    KIV_DRAG_ADD(AddEndDragListener);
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
#undef KIV_DRAG_ADD
