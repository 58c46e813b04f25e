#include "ui/widgets/UIClickTriggerWrap.h"

#include <memory>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/UIClickTrigger.h"

namespace {

using Framework::UIClickTrigger;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using PointerAction = Delegates::System_Action_Engine_EventSystems_PointerEventData_object;

UIClickTrigger::ClickHandler FromDelegate(PointerAction d) {
    if (!d) return {};
    return [d = std::move(d)](engine::PointerEventData& e, const lunex::Value& param) { d(e.Share(), param); };
}

// The five forms of each add: (function), (function, table), (function, table, parameter),
// (callback), (callback, parameter).
#define KIV_CLICK_FORMS(Name)                                                                              \
    void Name##F1(UIClickTrigger& self, Fn f) { self.Name(std::move(f)); }                                 \
    void Name##F2(UIClickTrigger& self, Fn f, Table t) { self.Name(std::move(f), std::move(t)); }          \
    void Name##F3(UIClickTrigger& self, Fn f, Table t, lunex::Value p) {                                   \
        self.Name(std::move(f), std::move(t), std::move(p));                                               \
    }                                                                                                      \
    void Name##D1(UIClickTrigger& self, PointerAction d) { self.Name(FromDelegate(std::move(d))); }        \
    void Name##D2(UIClickTrigger& self, PointerAction d, lunex::Value p) {                                 \
        self.Name(FromDelegate(std::move(d)), std::move(p));                                               \
    }
KIV_CLICK_FORMS(AddClickListener)
KIV_CLICK_FORMS(AddClickDownListener)
KIV_CLICK_FORMS(AddClickUpListener)
#undef KIV_CLICK_FORMS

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

#define KIV_CLICK_ADD(Name) \
    L.AddFunction(#Name, lunex::Overloads<T, #Name, &Name##F1, &Name##D1, &Name##F2, &Name##D2, &Name##F3>)

void Framework_UIClickTriggerWrap::Register(lunex::LuaState& L) {
    using T = UIClickTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    KIV_CLICK_ADD(AddClickListener);
    KIV_CLICK_ADD(AddClickDownListener);
    KIV_CLICK_ADD(AddClickUpListener);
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
#undef KIV_CLICK_ADD
