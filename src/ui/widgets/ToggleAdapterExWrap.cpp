#include "ui/widgets/ToggleAdapterExWrap.h"

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/ToggleAdapterEx.h"

namespace {

KIV_ADAPTER_ADD_FORMS(ToggleAdapterEx, AddOnValueChanged)
ToggleEx* Toggle(ToggleAdapterEx& self) { return self.toggle(); }
bool IsOn(ToggleAdapterEx& self) { return self.isOn(); }
void SetIsOn(ToggleAdapterEx& self, bool value) { self.SetIsOn(value); }

}  // namespace

void ToggleAdapterExWrap::Register(lunex::LuaState& L) {
    using T = ToggleAdapterEx;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_ADAPTER_FINDERS(T);
    KIV_ADD_ADAPTER_FORMS(T, AddOnValueChanged);
    L.AddFunction("RemoveOnValueChanged", lunex::CheckedOverloads<T, "RemoveOnValueChanged", &T::RemoveOnValueChanged>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("toggle", lunex::Getter<&Toggle>, nullptr);
    L.AddVariable("isOn", lunex::Getter<&IsOn>, lunex::Setter<&SetIsOn>);
    L.CloseClass();
}
