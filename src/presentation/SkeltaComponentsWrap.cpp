/*
 * Registers the two skeletal character components with the script state, each as a class derived
 * from Component. The adapters above the Register functions turn overloaded or accessor methods
 * into plain functions that the binding templates can take as arguments. Methods, properties and
 * the shared equality and text functions are added between OpenClass and CloseClass, which must
 * enclose them.
 */
#include "presentation/SkeltaComponentsWrap.h"

#include "engine/Renderer.h"
#include "lunex/Delegate.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"
#include "presentation/SkeltaActionEventHandler.h"
#include "presentation/SkeltaOverrideRenderer.h"

namespace {

using Kiv::SkeltaActionEventHandler;
using Kiv::SkeltaOverrideRenderer;

// AddActionEventListener has two overloads, so its bare address would be ambiguous; each adapter
// settles on one by its parameter types.
void AddTyped(SkeltaActionEventHandler& self, SkeltaActionEventHandler::ActionHandler fn) {
    self.AddActionEventListener(std::move(fn));
}
void AddWithTarget(SkeltaActionEventHandler& self, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    self.AddActionEventListener(std::move(fn), std::move(target));
}

engine::Material* InstanceMaterial(SkeltaOverrideRenderer& self) { return self.instanceMaterial(); }
bool HasInstanceMaterial(SkeltaOverrideRenderer& self) { return self.hasInstanceMaterial(); }
engine::Renderer* TheRenderer(SkeltaOverrideRenderer& self) { return self.theRenderer(); }

}  // namespace

void Kiv_SkeltaActionEventHandlerWrap::Register(lunex::LuaState& L) {
    using T = SkeltaActionEventHandler;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("AddActionEventListener", lunex::Overloads<T, "AddActionEventListener", &AddTyped, &AddWithTarget>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // These two names are static: a script that writes one changes what every handler reports from
    // its next notification on.
    L.AddVariable("ACTIONSTART", lunex::Getter<&T::ACTIONSTART>, lunex::Setter<&T::ACTIONSTART>);
    L.AddVariable("ACTIONCOMPLETE", lunex::Getter<&T::ACTIONCOMPLETE>, lunex::Setter<&T::ACTIONCOMPLETE>);
    L.CloseClass();
}

void Kiv_SkeltaOverrideRendererWrap::Register(lunex::LuaState& L) {
    using T = SkeltaOverrideRenderer;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    // Returns a bool, not a material: it tells whether the component now has its own instance.
    // Scripts read the material through instanceMaterial.
    L.AddFunction("GetMaterial", lunex::Fn<&T::GetMaterial>);
    L.AddFunction("SetFloat", lunex::Fn<&T::SetFloat>);
    L.AddFunction("SetInt", lunex::Fn<&T::SetInt>);
    L.AddFunction("SetColor", lunex::Fn<&T::SetColor>);
    L.AddFunction("SetVector", lunex::Fn<&T::SetVector>);
    L.AddFunction("SetMatrix", lunex::Fn<&T::SetMatrix>);
    L.AddFunction("SetTexture", lunex::Fn<&T::SetTexture>);
    L.AddFunction("GetFloat", lunex::Fn<&T::GetFloat>);
    L.AddFunction("GetInt", lunex::Fn<&T::GetInt>);
    L.AddFunction("GetColor", lunex::Fn<&T::GetColor>);
    L.AddFunction("GetVector", lunex::Fn<&T::GetVector>);
    L.AddFunction("GetMatrix", lunex::Fn<&T::GetMatrix>);
    L.AddFunction("GetTexture", lunex::Fn<&T::GetTexture>);
    L.AddFunction("EnableKeyword", lunex::Fn<&T::EnableKeyword>);
    L.AddFunction("IsKeywordEnabled", lunex::Fn<&T::IsKeywordEnabled>);
    // Does nothing until an instance exists, so a script calls GetMaterial or one of the setters
    // first.
    L.AddFunction("UpdateWorldRangeY", lunex::Fn<&T::UpdateWorldRangeY>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Read at each UpdateWorldRangeY, so a new name takes effect with the next call.
    L.AddVariable("dissolveRangePropName", lunex::Getter<&T::dissolveRangePropName>,
                  lunex::Setter<&T::dissolveRangePropName>);
    // A null setter leaves this and the next two properties without a way to write them.
    L.AddVariable("instanceMaterial", lunex::Getter<&InstanceMaterial>, nullptr);
    L.AddVariable("hasInstanceMaterial", lunex::Getter<&HasInstanceMaterial>, nullptr);
    L.AddVariable("theRenderer", lunex::Getter<&TheRenderer>, nullptr);
    L.CloseClass();
}
