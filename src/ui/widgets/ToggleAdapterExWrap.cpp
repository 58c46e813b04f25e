/*
 * Registers the adapter for scripts, with the shared macros supplying the listener functions and
 * thin free functions adapting the members to property accessors.
 */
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
    KIV_VALUE_CHANGE_ADAPTER(T);
    // The null setter leaves this property without a write path, while isOn below has both
    // directions.
    L.AddVariable("toggle", lunex::Getter<&Toggle>, nullptr);
    L.AddVariable("isOn", lunex::Getter<&IsOn>, lunex::Setter<&SetIsOn>);
    L.CloseClass();
}
