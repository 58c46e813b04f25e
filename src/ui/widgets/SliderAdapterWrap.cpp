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
    KIV_ADAPTER_FINDERS(T);
    KIV_ADD_ADAPTER_FORMS(T, AddOnValueChanged);
    L.AddFunction("RemoveOnValueChanged", lunex::CheckedOverloads<T, "RemoveOnValueChanged", &T::RemoveOnValueChanged>);
    L.AddFunction("GetValue", lunex::CheckedOverloads<T, "GetValue", &T::GetValue>);
    L.AddFunction("SetValue", lunex::CheckedOverloads<T, "SetValue", &T::SetValue>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("slider", lunex::Getter<&TheSlider>, nullptr);
    L.CloseClass();
}
