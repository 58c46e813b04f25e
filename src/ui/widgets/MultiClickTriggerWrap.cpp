/*
 * Publishes MultiClickTrigger to scripts. The forms macro defines free functions in the unnamed
 * namespace, and Register adds them by name through the matching members macro, so the two must be
 * kept in step.
 */
#include "ui/widgets/MultiClickTriggerWrap.h"

#include <memory>
#include <utility>

#include "lunex/Wrap.h"
#include "ui/widgets/MultiClickTrigger.h"
#include "ui/widgets/PointerListenerForms.h"

namespace {

using Kiv::MultiClickTrigger;
KIV_CLICK_TRIGGER_FORMS(MultiClickTrigger)

engine::PhysicsRaycaster* PhysicsRaycaster() { return MultiClickTrigger::physicsRaycaster(); }

}  // namespace

void Kiv_MultiClickTriggerWrap::Register(lunex::LuaState& L) {
    using T = MultiClickTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    KIV_ADD_CLICK_TRIGGER_MEMBERS(T);
    // Scripts can read this but not assign it, and the value they get is null.
    L.AddVariable("physicsRaycaster", lunex::Getter<&PhysicsRaycaster>, nullptr);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
