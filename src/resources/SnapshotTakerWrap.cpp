/*
 * Makes the snapshot taker callable from Lua. Each capture has two forms under one script name:
 * one takes a delegate, which ToCallback turns into the taker's framework callback, the other
 * passes a Lua function and its table straight through. The class and its singleton base are
 * registered separately, and the base carries the Exists and Instance getters.
 */
#include "resources/SnapshotTakerWrap.h"

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"

namespace {

using Framework::SnapshotTaker;
using T = SnapshotTaker;
using Base = Framework::SingletonScenelet<T>;
using Shot = Delegates::System_Action_Engine_Texture;
using lunex::LuaFunctionPtr;
using lunex::LuaTablePtr;

T::ShotCallback ToCallback(Shot d) {
    // An empty delegate has to become an empty std::function: a lambda around it would test as
    // true, and HasPendingCallback would report a callback that isn't there.
    if (!d) return nullptr;
    // The lambda keeps its own copy of the delegate, because the capture finishes after this call
    // has returned.
    return [d](engine::Texture2D* texture) { d(texture); };
}

void Take1(T& self, Shot d) { self.TakeSnapshot(ToCallback(std::move(d))); }
void Take2(T& self, LuaFunctionPtr fn, LuaTablePtr target) { self.TakeSnapshot(std::move(fn), std::move(target)); }
void Capture3(T& self, engine::Camera* camera, engine::Rect rect, Shot d) {
    self.CaptureCamera(camera, rect, ToCallback(std::move(d)));
}
void Capture4(T& self, engine::Camera* camera, engine::Rect rect, LuaFunctionPtr fn, LuaTablePtr target) {
    self.CaptureCamera(camera, rect, std::move(fn), std::move(target));
}

T* Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_SnapshotTakerWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("TakeSnapshot", lunex::Overloads<T, "TakeSnapshot", &Take1, &Take2>);
    L.AddFunction("CaptureCamera", lunex::Overloads<T, "CaptureCamera", &Capture3, &Capture4>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_SnapshotTakerWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonScenelet_Framework_SnapshotTaker");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
