/*
 * Publishes the slider adapter to Lua: its listener functions, the value's getter and setter, and
 * the slider itself.
 */
#include "ui/widgets/SliderAdapterWrap.h"

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/SliderAdapter.h"

namespace {

using Framework::SliderAdapter;
KIV_ADAPTER_ADD_FORMS(SliderAdapter, AddOnValueChanged)
engine::Slider* TheSlider(SliderAdapter& self) { return self.slider(); }

}  // namespace

void Framework_SliderAdapterWrap::Register(lunex::LuaState& L) {
    using T = SliderAdapter;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_VALUE_CHANGE_ADAPTER(T);
    L.AddFunction("GetValue", lunex::CheckedOverloads<T, "GetValue", &T::GetValue>);
    L.AddFunction("SetValue", lunex::CheckedOverloads<T, "SetValue", &T::SetValue>);
    // Read-only for scripts because the setter is null; the getter goes through the adapter's
    // cached lookup.
    L.AddVariable("slider", lunex::Getter<&TheSlider>, nullptr);
    L.CloseClass();
}
