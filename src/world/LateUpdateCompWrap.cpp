/*
 * Exposes the late-update component to scripts as a subclass of Component, where registration
 * takes a function with or without a target table.
 */
#include "world/LateUpdateCompWrap.h"

#include <utility>

#include "lunex/Wrap.h"
#include "world/LateUpdateComp.h"

namespace {

// The short form passes a null target, so both script forms share one C++ path.
void Register1(LateUpdateComp& self, lunex::LuaFunctionPtr handler) { self.RegisterLateUpdate(std::move(handler), nullptr); }
void Register2(LateUpdateComp& self, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.RegisterLateUpdate(std::move(handler), std::move(target));
}

}  // namespace

void LateUpdateCompWrap::Register(lunex::LuaState& L) {
    using T = LateUpdateComp;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("RegisterLateUpdate", lunex::Overloads<T, "RegisterLateUpdate", &Register1, &Register2>);
    L.AddFunction("Unregister", lunex::Fn<&T::Unregister>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
