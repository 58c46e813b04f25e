/*
 * Exposes the click adapter to scripts, with its finders, both forms of the add operation,
 * removal, the interval and the button itself.
 */
#include "ui/widgets/ButtonAdapterWrap.h"

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/ButtonAdapter.h"

namespace {

using Framework::ButtonAdapter;
// Defines AddClickListenerF1 and AddClickListenerF2, which the registration below refers to by
// name.
KIV_ADAPTER_ADD_FORMS(ButtonAdapter, AddClickListener)
engine::Button* Btn(ButtonAdapter& self) { return self.btn(); }

}  // namespace

void Framework_ButtonAdapterWrap::Register(lunex::LuaState& L) {
    using T = ButtonAdapter;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_ADAPTER_FINDERS(T);
    KIV_ADD_ADAPTER_FORMS(T, AddClickListener);
    L.AddFunction("RemoveClickListener", lunex::CheckedOverloads<T, "RemoveClickListener", &T::RemoveClickListener>);
    L.AddFunction("SetClickInterval", lunex::CheckedOverloads<T, "SetClickInterval", &T::SetClickInterval>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // There is no setter, so scripts can only read the button.
    L.AddVariable("btn", lunex::Getter<&Btn>, nullptr);
    L.CloseClass();
}
