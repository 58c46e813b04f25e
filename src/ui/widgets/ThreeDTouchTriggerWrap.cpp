/*
 * Registers the trigger's type and its script-callable functions. Default arguments are not part
 * of a C++ function pointer, so each method that has them gets one small forwarder per argument
 * count, and the overload entries gather these under a single script name.
 */
#include "ui/widgets/ThreeDTouchTriggerWrap.h"

#include <utility>

#include "lunex/Wrap.h"
#include "ui/widgets/ThreeDTouchTrigger.h"

namespace {

using Kiv::ThreeDTouchTrigger;

// Called without a value, this applies the default of SetIsIgnoreUIThrough, which is true.
void Ignore0(ThreeDTouchTrigger& self) { self.SetIsIgnoreUIThrough(); }
void Ignore1(ThreeDTouchTrigger& self, bool on) { self.SetIsIgnoreUIThrough(on); }
// The form without a number puts the threshold back to its default of 4.
void Max0(ThreeDTouchTrigger& self) { self.SetPreesureMax(); }
void Max1(ThreeDTouchTrigger& self, float p) { self.SetPreesureMax(p); }
// Leaves the table empty, so Update later invokes the function with no arguments.
void Add1(ThreeDTouchTrigger& self, lunex::LuaFunctionPtr f) { self.AddPressOnceListener(std::move(f)); }
void Add2(ThreeDTouchTrigger& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {
    self.AddPressOnceListener(std::move(f), std::move(t));
}

}  // namespace

void Kiv_ThreeDTouchTriggerWrap::Register(lunex::LuaState& L) {
    using T = ThreeDTouchTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    L.AddFunction("SetIsIgnoreUIThrough", lunex::Overloads<T, "SetIsIgnoreUIThrough", &Ignore0, &Ignore1>);
    L.AddFunction("SetPreesureMax", lunex::Overloads<T, "SetPreesureMax", &Max0, &Max1>);
    L.AddFunction("AddPressOnceListener", lunex::Overloads<T, "AddPressOnceListener", &Add1, &Add2>);
    L.AddFunction("RemovePressListener", lunex::Fn<&T::RemovePressListener>);
    L.AddFunction("IsPointerOverUIObject", lunex::Fn<&T::IsPointerOverUIObject>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
