/*
 * Offers script both ways to register a post-render handler under one name; the overload list
 * holds a form with the function alone and a form with the function and its table.
 */
#include "presentation/PostEffectComponentWrap.h"

#include <utility>

#include "lunex/Wrap.h"
#include "presentation/PostEffectComponent.h"

namespace {

void Register1(PostEffectComponent& self, lunex::LuaFunctionPtr handler) {
    // The null table means the handler is later called with the two images alone.
    self.RegisterOnRenderImage(std::move(handler), nullptr);
}
void Register2(PostEffectComponent& self, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.RegisterOnRenderImage(std::move(handler), std::move(target));
}

}  // namespace

void PostEffectComponentWrap::Register(lunex::LuaState& L) {
    using T = PostEffectComponent;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("RegisterOnRenderImage", lunex::Overloads<T, "RegisterOnRenderImage", &Register1, &Register2>);
    L.AddFunction("Unregister", lunex::Fn<&T::Unregister>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
