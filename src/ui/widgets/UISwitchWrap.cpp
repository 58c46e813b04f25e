/*
 * Publishes the switch to scripts as a component, with GetValue bound directly and the
 * value-change functions supplied by the shared adapter macros.
 */
#include "ui/widgets/UISwitchWrap.h"

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/UISwitch.h"

namespace {

using Framework::UISwitch;
KIV_ADAPTER_ADD_FORMS(UISwitch, AddOnValueChanged)

}  // namespace

void Framework_UISwitchWrap::Register(lunex::LuaState& L) {
    using T = UISwitch;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_VALUE_CHANGE_ADAPTER(T);
    L.AddFunction("GetValue", lunex::CheckedOverloads<T, "GetValue", &T::GetValue>);
    L.CloseClass();
}
