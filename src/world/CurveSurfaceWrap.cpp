/*
 * Exposes the curved-world class, its singleton base and three of its components to Lua. Free
 * functions split returned vectors into three out numbers. PlainComponent opens a component class
 * with the entries the three share and leaves it open, so each Register can add its own before
 * closing. The shared curve is reached through the Exists and Instance variables of the singleton
 * base.
 */
#include "world/CurveSurfaceWrap.h"

#include "engine/SceneObject.h"
#include "lunex/Wrap.h"
#include "world/CurveSurface.h"

namespace {

using T = CurveSurface;

// The sky and sprite components read Instance(), so values set on an object made here reach them
// only if it is that instance.
std::shared_ptr<T> New() { return std::make_shared<T>(); }
void HeadPos(T& self, float yOffset, float x, float y, float z, lunex::Out<float> hx, lunex::Out<float> hy,
             lunex::Out<float> hz) {
    const engine::Vector3 head = self.CalcaluteHeadPos(yOffset, x, y, z);
    hx.Get() = head.x;
    hy.Get() = head.y;
    hz.Get() = head.z;
}
float SetPos(T& self, engine::Transform* transform, float x, float z) { return self.SetPos(transform, x, z); }
void SetPosAndHead(T& self, engine::Transform* transform, float yOffset, float x, float z, lunex::Out<float> hx,
                   lunex::Out<float> hy, lunex::Out<float> hz) {
    // The move comes first and the outputs follow from the height it finds; a null transform still
    // yields a head position.
    const engine::Vector3 head = self.SetPosAndCalcaluteHeadPos(transform, yOffset, x, z);
    hx.Get() = head.x;
    hy.Get() = head.y;
    hz.Get() = head.z;
}
std::string ToText(T& self) { return self.ToString(); }

T& Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

// A static data member has no accessors of its own, so this pair stands in for it. A write reaches
// all sprites at their next Update.
float PitchOffset() { return KeepRotationWithFocus::pitchOffset; }
void SetPitchOffset(float value) { KeepRotationWithFocus::pitchOffset = value; }

LookAtCameraForFocus* GetLook(engine::SceneObject* object) { return LookAtCameraForFocus::Get(object); }

// A component class with only object equality and text.
template <class C>
void PlainComponent(lunex::LuaState& L) {
    engine::RegisterType<C>();
    // Stays open on return: the caller must call CloseClass, after adding any further entries.
    L.OpenClass(C::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
}

}  // namespace

void CurveSurfaceWrap::Register(lunex::LuaState& L) {
    // AutoOnCurveGround gets no script class in these functions; only its type is registered with
    // the engine.
    engine::RegisterType<AutoOnCurveGround>();
    L.OpenClass(T::StaticType(), &Framework::Singleton<T>::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("SetCurveInfo", lunex::Fn<&T::SetCurveInfo>);
    L.AddFunction("ClearCurveInfo", lunex::Fn<&T::ClearCurveInfo>);
    L.AddFunction("SetCameraPitchAngle", lunex::Fn<&T::SetCameraPitchAngle>);
    L.AddFunction("SetFocus", lunex::Fn<&T::SetFocus>);
    L.AddFunction("GetFocusPitchAngle", lunex::Fn<&T::GetFocusPitchAngle>);
    L.AddFunction("GetLookAtCameraAngle", lunex::Fn<&T::GetLookAtCameraAngle>);
    L.AddFunction("CalculateY", lunex::Fn<&T::CalculateY>);
    L.AddFunction("CalculateRotation", lunex::Fn<&T::CalculateRotation>);
    // The script name keeps the member's spelling, but the call goes to the adapter that writes
    // three floats.
    L.AddFunction("CalcaluteHeadPos", lunex::Fn<&HeadPos>);
    L.AddFunction("SetPos", lunex::Fn<&SetPos>);
    L.AddFunction("SetPosAndCalcaluteHeadPos", lunex::Fn<&SetPosAndHead>);
    L.AddFunction("__tostring", lunex::Fn<&ToText>);
    L.CloseClass();
}

void Framework_Singleton_CurveSurfaceWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::Singleton<T>::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    // Without a setter, scripts cannot swap the shared instance through this variable.
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

void SkyRotationWrap::Register(lunex::LuaState& L) {
    PlainComponent<SkyRotation>(L);
    L.CloseClass();
}

void KeepRotationWithFocusWrap::Register(lunex::LuaState& L) {
    PlainComponent<KeepRotationWithFocus>(L);
    // Has a setter as well as a getter, so scripts can tune the offset while running.
    L.AddVariable("pitchOffset", lunex::Getter<&PitchOffset>, lunex::Setter<&SetPitchOffset>);
    L.CloseClass();
}

void LookAtCameraForFocusWrap::Register(lunex::LuaState& L) {
    PlainComponent<LookAtCameraForFocus>(L);
    // Added after the shared entries and before the close, so it belongs to this component's
    // class.
    L.AddFunction("Get", lunex::Fn<&GetLook>);
    L.CloseClass();
}
