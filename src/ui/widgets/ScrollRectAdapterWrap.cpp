/*
 * Publishes the scroll view adapter to Lua, with its listener functions and the scroll view
 * itself.
 */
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
    KIV_VALUE_CHANGE_ADAPTER(T);
    // The null setter makes this read-only for scripts; reading it looks the scroll view up if
    // needed.
    L.AddVariable("scrollRect", lunex::Getter<&Scroll>, nullptr);
    L.CloseClass();
}
