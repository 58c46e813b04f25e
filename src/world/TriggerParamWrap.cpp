/*
 * Exposes TriggerParam to scripts as a subclass of Component, with both of its fields readable and
 * writable and with the shared helpers for equality and text.
 */
#include "world/TriggerParamWrap.h"

#include "lunex/Wrap.h"
#include "world/SceneRecords.h"

void Framework_TriggerParamWrap::Register(lunex::LuaState& L) {
    using T = Framework::TriggerParam;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("numberParam", lunex::Getter<&T::numberParam>, lunex::Setter<&T::numberParam>);
    L.AddVariable("stringParam", lunex::Getter<&T::stringParam>, lunex::Setter<&T::stringParam>);
    L.CloseClass();
}
