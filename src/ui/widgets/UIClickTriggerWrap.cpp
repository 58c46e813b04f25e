#include "ui/widgets/UIClickTriggerWrap.h"

#include <memory>
#include <utility>

#include "lunex/Wrap.h"
#include "ui/widgets/PointerListenerForms.h"
#include "ui/widgets/UIClickTrigger.h"

namespace {

using Framework::UIClickTrigger;
KIV_POINTER_LISTENER_FORMS(UIClickTrigger, AddClickListener)
KIV_POINTER_LISTENER_FORMS(UIClickTrigger, AddClickDownListener)
KIV_POINTER_LISTENER_FORMS(UIClickTrigger, AddClickUpListener)

using Event = std::shared_ptr<engine::PointerEventData>;
void Click(UIClickTrigger& self, Event e) {
    if (e) self.OnPointerClick(*e);
}
void Down(UIClickTrigger& self, Event e) {
    if (e) self.OnPointerDown(*e);
}
void Up(UIClickTrigger& self, Event e) {
    if (e) self.OnPointerUp(*e);
}

}  // namespace

void Framework_UIClickTriggerWrap::Register(lunex::LuaState& L) {
    using T = UIClickTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    KIV_ADD_LISTENER_FORMS(T, AddClickListener);
    KIV_ADD_LISTENER_FORMS(T, AddClickDownListener);
    KIV_ADD_LISTENER_FORMS(T, AddClickUpListener);
    L.AddFunction("RemoveClickListener", lunex::Fn<&T::RemoveClickListener>);
    L.AddFunction("RemoveClickDownListener", lunex::Fn<&T::RemoveClickDownListener>);
    L.AddFunction("RemoveClickUpListener", lunex::Fn<&T::RemoveClickUpListener>);
    L.AddFunction("SetClickInterval", lunex::Fn<&T::SetClickInterval>);
    L.AddFunction("OnPointerClick", lunex::Fn<&Click>);
    L.AddFunction("OnPointerDown", lunex::Fn<&Down>);
    L.AddFunction("OnPointerUp", lunex::Fn<&Up>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
