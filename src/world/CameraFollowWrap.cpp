/*
 * Publishes the follow rigs and their argument object to Lua. A script fetches a rig through Get,
 * changes the fields of its toArg, and either lets the rig glide there or calls ApplyDirectly. The
 * base class carries the shared members, and the two rig classes name it as their parent and add
 * only what is their own. Free functions adapt members whose signatures need reshaping for the
 * binding. The two rig registrations also make the component types known to the engine.
 */
#include "world/CameraFollowWrap.h"

#include "engine/SceneObject.h"
#include "lunex/Wrap.h"
#include "world/CameraFollow.h"

namespace {

using Framework::CameraCurveFollow;
using Framework::CameraFollowArg;
using Framework::CameraFollowBase;
using Framework::CameraMmoFollow;

std::shared_ptr<CameraFollowArg> NewArg() { return CameraFollowArg::New(); }
void Copy(CameraFollowArg& self, const CameraFollowArg& other) { self.Copy(other); }
bool IsEqual(CameraFollowArg& self, const CameraFollowArg& other) { return self.IsEqual(other); }
std::string ArgText(CameraFollowArg& self) { return self.ToString(); }

// While a transform is set, the rig's LateUpdate overwrites toArg.focusPos from it, so a script
// that wants to steer the focus itself calls ClearAutoFocusTransform first.
void SetAutoFocus(CameraFollowBase& self, engine::Transform* transform) { self.SetAutoFocusTransfrom(transform); }
// Hands out the rig's own object through shared ownership: field writes reach the rig without a
// further call, and the object outlives the rig while a script holds it.
std::shared_ptr<CameraFollowArg> ToArg(CameraFollowBase& self) { return self.toArg(); }
std::shared_ptr<CameraFollowArg> CurArg(CameraFollowBase& self) { return self.curArg(); }
std::shared_ptr<Framework::CameraShake> Shaker(CameraFollowBase& self) { return self.shaker(); }
float SmoothLag(CameraFollowBase& self) { return self.SmoothLag(); }
void SetSmoothLag(CameraFollowBase& self, float value) { self.SetSmoothLag(value); }

CameraMmoFollow* GetMmo(engine::SceneObject* object) { return CameraMmoFollow::Get(object); }
CameraCurveFollow* GetCurve(engine::SceneObject* object) { return CameraCurveFollow::Get(object); }

}  // namespace

void Framework_CameraFollowArgWrap::Register(lunex::LuaState& L) {
    using T = CameraFollowArg;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&NewArg>);
    L.AddFunction("SetFocusPos", lunex::Fn<&T::SetFocusPos>);
    L.AddFunction("Copy", lunex::Fn<&Copy>);
    L.AddFunction("IsEqual", lunex::Fn<&IsEqual>);
    // Prints the values through the class's own ToString, unlike the rigs, which use the generic
    // lunex::ToString.
    L.AddFunction("__tostring", lunex::Fn<&ArgText>);
    L.AddVariable("yawAngle", lunex::Getter<&T::yawAngle>, lunex::Setter<&T::yawAngle>);
    L.AddVariable("pitchAngle", lunex::Getter<&T::pitchAngle>, lunex::Setter<&T::pitchAngle>);
    L.AddVariable("dist", lunex::Getter<&T::dist>, lunex::Setter<&T::dist>);
    L.AddVariable("focusPos", lunex::Getter<&T::focusPos>, lunex::Setter<&T::focusPos>);
    L.AddVariable("fov", lunex::Getter<&T::fov>, lunex::Setter<&T::fov>);
    L.CloseClass();
}

void Framework_CameraFollowBaseWrap::Register(lunex::LuaState& L) {
    using T = CameraFollowBase;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("SetAutoFocusTransfrom", lunex::Fn<&SetAutoFocus>);
    L.AddFunction("ClearAutoFocusTransform", lunex::Fn<&T::ClearAutoFocusTransform>);
    L.AddFunction("ApplyDirectly", lunex::Fn<&T::ApplyDirectly>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // No setter: scripts change the fields of the target but cannot swap the object itself. The
    // same holds for curArg and shaker.
    L.AddVariable("toArg", lunex::Getter<&ToArg>, nullptr);
    // This is the live smoothing state, so a write here moves the point from which the next step
    // starts.
    L.AddVariable("curArg", lunex::Getter<&CurArg>, nullptr);
    L.AddVariable("shaker", lunex::Getter<&Shaker>, nullptr);
    // In seconds; the spring treats anything below 0.0001 as 0.0001.
    L.AddVariable("SmoothLag", lunex::Getter<&SmoothLag>, lunex::Setter<&SetSmoothLag>);
    L.CloseClass();
}

void Framework_CameraMmoFollowWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<CameraMmoFollow>();
    // The companion is only registered with the engine as a type and gets no script class here.
    engine::RegisterType<Framework::CameraMmoFollowForEditor>();
    L.OpenClass(CameraMmoFollow::StaticType(), &CameraFollowBase::StaticType());
    L.AddFunction("Get", lunex::Fn<&GetMmo>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_CameraCurveFollowWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<CameraCurveFollow>();
    engine::RegisterType<Framework::CameraCurveFollowForEditor>();
    L.OpenClass(CameraCurveFollow::StaticType(), &CameraFollowBase::StaticType());
    L.AddFunction("Get", lunex::Fn<&GetCurve>);
    // Takes y and z only, because the rig copies the pivot's x from the focus each time it
    // computes a pose.
    L.AddFunction("SetPivot", lunex::Fn<&CameraCurveFollow::SetPivot>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
