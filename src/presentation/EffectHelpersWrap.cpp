/*
 * Opens the four effect components to scripts, one class each, with the engine component as their
 * base. Entries are added between opening and closing the class, and the equality and text
 * functions come from one shared helper. Scripts get the controls they need to drive an effect,
 * while running state such as the player's elapsed time stays native.
 */
#include "presentation/EffectHelpersWrap.h"

#include <utility>

#include "lunex/Wrap.h"
#include "presentation/EffectHelpers.h"

namespace {

using Kiv::EffectPlayer;

// A free function with the object as first parameter, the form handed to the overload check below;
// the script references are moved on, not copied.
void AddFinishListener(EffectPlayer& self, lunex::LuaFunctionPtr handle, lunex::LuaTablePtr listener) {
    self.AddFinishListener(std::move(handle), std::move(listener));
}

void Common(lunex::LuaState& L) {
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
}

}  // namespace

void Kiv_EffectPlayerWrap::Register(lunex::LuaState& L) {
    using T = EffectPlayer;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    // The immediate realPlay is not offered, so a script's show goes through DelayTime.
    L.AddFunction("Play", lunex::Fn<&T::Play>);
    L.AddFunction("Stop", lunex::Fn<&T::Stop>);
    L.AddFunction("AddFinishListener", lunex::CheckedOverloads<T, "AddFinishListener", &AddFinishListener>);
    L.AddFunction("RemoveFinishListener", lunex::Fn<&T::RemoveFinishListener>);
    Common(L);
    L.AddVariable("DelayTime", lunex::Getter<&T::DelayTime>, lunex::Setter<&T::DelayTime>);
    // Update compares with Duration each frame, so a change also affects a running count, whereas
    // DelayTime is read at the next Play or Start.
    L.AddVariable("Duration", lunex::Getter<&T::Duration>, lunex::Setter<&T::Duration>);
    L.AddVariable("InActiveOnFinish", lunex::Getter<&T::InActiveOnFinish>, lunex::Setter<&T::InActiveOnFinish>);
    L.AddVariable("IsDisableForFinish", lunex::Getter<&T::IsDisableForFinish>, lunex::Setter<&T::IsDisableForFinish>);
    L.CloseClass();
}

void Kiv_EffectAcceleratorWrap::Register(lunex::LuaState& L) {
    using T = Kiv::EffectAccelerator;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("SetPlaySpeed", lunex::Fn<&T::SetPlaySpeed>);
    Common(L);
    L.CloseClass();
}

void Kiv_EffectMirrorWrap::Register(lunex::LuaState& L) {
    using T = Kiv::EffectMirror;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    // Which kind of mirroring applies is not settable here; those two flags come in through
    // SetField.
    L.AddFunction("TheMirror", lunex::Fn<&T::TheMirror>);
    Common(L);
    L.CloseClass();
}

void Kiv_EffectParentNodeWrap::Register(lunex::LuaState& L) {
    using T = Kiv::EffectParentNode;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    Common(L);
    // Uses the accessor pair because the unit is held as a private reference. Until one is
    // assigned, the node's Update does nothing.
    L.AddVariable("UnitGOTr", lunex::Getter<&T::UnitGOTr>, lunex::Setter<&T::SetUnitGOTr>);
    L.AddVariable("IsMirror", lunex::Getter<&T::IsMirror>, lunex::Setter<&T::IsMirror>);
    L.CloseClass();
}
