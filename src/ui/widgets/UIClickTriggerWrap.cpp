/*
 * Registers the click trigger with its base component type, combining Get, the shared
 * click-trigger members and the usual equality and text functions.
 */
#include "ui/widgets/UIClickTriggerWrap.h"

#include <memory>
#include <utility>

#include "lunex/Wrap.h"
#include "ui/widgets/PointerListenerForms.h"
#include "ui/widgets/UIClickTrigger.h"

namespace {

using Framework::UIClickTrigger;
// Instantiated inside the unnamed namespace, so the generated names stay local to this wrapper.
KIV_CLICK_TRIGGER_FORMS(UIClickTrigger)

}  // namespace

void Framework_UIClickTriggerWrap::Register(lunex::LuaState& L) {
    using T = UIClickTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    KIV_ADD_CLICK_TRIGGER_MEMBERS(T);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
