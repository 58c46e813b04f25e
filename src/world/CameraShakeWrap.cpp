/*
 * Binds a camera-shake class and its mode enum to Lua. Small free functions give the script layer
 * plain signatures to call, and the two Register functions add their names between an Open and a
 * Close call, so each name belongs to the type opened just before it.
 */
#include "world/CameraShakeWrap.h"

#include "lunex/Wrap.h"

namespace {

using Framework::CameraShake;
using Framework::ShakeMode;

std::shared_ptr<CameraShake> New() { return CameraShake::New(); }
// Taking a function's address drops any default arguments, so the two-, three- and four-argument
// forms each have their own function; they are joined under one script name below.
void Shake2(CameraShake& self, float lifeTime, float magnitude) { self.Shake(lifeTime, magnitude); }
void Shake3(CameraShake& self, float lifeTime, float magnitude, ShakeMode mode) { self.Shake(lifeTime, magnitude, mode); }
void Shake4(CameraShake& self, float lifeTime, float magnitude, ShakeMode mode, float rate) {
    self.Shake(lifeTime, magnitude, mode, rate);
}
void SetCameraTransform(CameraShake& self, engine::Transform* transform) { self.SetCameraTransform(transform); }
engine::Vector3 Offset(CameraShake& self) { return self.offset(); }
std::string ToText(CameraShake& self) { return self.ToString(); }

}  // namespace

void Framework_ShakeModeWrap::Register(lunex::LuaState& L) {
    using E = ShakeMode;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Sphere", lunex::EnumValue<E::Sphere>, nullptr);
    // The string is what scripts look up and is spelled like the enumerator; changing it breaks
    // scripts that use it.
    L.AddVariable("Horizonal", lunex::EnumValue<E::Horizonal>, nullptr);
    L.AddVariable("Vertical", lunex::EnumValue<E::Vertical>, nullptr);
    L.AddVariable("Screen", lunex::EnumValue<E::Screen>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Framework_CameraShakeWrap::Register(lunex::LuaState& L) {
    using T = CameraShake;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("SetCameraTransform", lunex::Fn<&SetCameraTransform>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("isShaking", lunex::Fn<&T::isShaking>);
    L.AddFunction("Shake", lunex::Overloads<T, "Shake", &Shake2, &Shake3, &Shake4>);
    L.AddFunction("StepOffset", lunex::Fn<&T::StepOffset>);
    L.AddFunction("__tostring", lunex::Fn<&ToText>);
    // The null third argument leaves the variable without a setter, so scripts can only read it.
    L.AddVariable("offset", lunex::Getter<&Offset>, nullptr);
    L.CloseClass();
}
