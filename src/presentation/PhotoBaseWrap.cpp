/*
 * Registers PhotoBase for scripts, between OpenClass and CloseClass. Methods with a single form
 * are bound directly, while the small functions above Register adapt the static Add, the two
 * TurnOn forms and the getters.
 */
#include "presentation/PhotoBaseWrap.h"

#include "lunex/Wrap.h"

namespace {

using Framework::PhotoBase;

PhotoBase* Add(engine::SceneObject* go) { return PhotoBase::Add(go); }
// Each TurnOn form gets a function of its own, because the address of an overloaded method is
// ambiguous as a template argument.
void TurnOn0(PhotoBase& self) { self.TurnOn(); }
void TurnOn2(PhotoBase& self, float width, float height) { self.TurnOn(width, height); }
// Returns the shared pointer by value, so the result holds its own share of the rig.
std::shared_ptr<Framework::PhotoProducer> Producer(PhotoBase& self) { return self.producer(); }
bool IsOn(PhotoBase& self) { return self.IsOn(); }

}  // namespace

void Framework_PhotoBaseWrap::Register(lunex::LuaState& L) {
    using T = PhotoBase;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Add", lunex::Fn<&Add>);
    L.AddFunction("EnableClick", lunex::Fn<&T::EnableClick>);
    L.AddFunction("SetCameraPosition", lunex::Fn<&T::SetCameraPosition>);
    L.AddFunction("SetCameraRotation", lunex::Fn<&T::SetCameraRotation>);
    L.AddFunction("ShowTarget", lunex::Fn<&T::ShowTarget>);
    L.AddFunction("RemoveAllTargets", lunex::Fn<&T::RemoveAllTargets>);
    L.AddFunction("TurnOn", lunex::Overloads<T, "TurnOn", &TurnOn0, &TurnOn2>);
    L.AddFunction("TurnOff", lunex::Fn<&T::TurnOff>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("producer", lunex::Getter<&Producer>, nullptr);
    L.AddVariable("IsOn", lunex::Getter<&IsOn>, nullptr);
    L.CloseClass();
}
