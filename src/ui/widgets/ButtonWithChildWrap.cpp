/*
 * Registers the class with the engine's button as its base and adds only equality and text
 * functions.
 */
#include "ui/widgets/ButtonWithChildWrap.h"

#include "lunex/Wrap.h"
#include "ui/widgets/ButtonWithChild.h"

void Core_ButtonWithChildWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Core::ButtonWithChild::StaticType(), &engine::Button::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
