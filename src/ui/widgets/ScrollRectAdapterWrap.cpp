#include "ui/widgets/ScrollRectAdapterWrap.h"

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/ScrollRectAdapter.h"

namespace {

using Framework::ScrollRectAdapter;
KIV_ADAPTER_ADD_FORMS(ScrollRectAdapter, AddOnValueChanged)
engine::ScrollRect* Scroll(ScrollRectAdapter& self) { return self.scrollRect(); }

}  // namespace

void Framework_ScrollRectAdapterWrap::Register(lunex::LuaState& L) {
    using T = ScrollRectAdapter;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_ADAPTER_FINDERS(T);
    KIV_ADD_ADAPTER_FORMS(T, AddOnValueChanged);
    L.AddFunction("RemoveOnValueChanged", lunex::CheckedOverloads<T, "RemoveOnValueChanged", &T::RemoveOnValueChanged>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("scrollRect", lunex::Getter<&Scroll>, nullptr);
    L.CloseClass();
}
