/*
 * Builds the script class tables of two lifetime behaviours, both derived from engine::Component,
 * so that a script can set how long an object lives or which animator is replayed.
 */
#include "presentation/AnimationLifetimeWrap.h"

#include "lunex/Wrap.h"
#include "presentation/AnimationLifetime.h"

void Framework_AutoDestroyDurationWrap::Register(lunex::LuaState& L) {
    using T = Framework::AutoDestroyDuration;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Write-only: the class has no getter for the duration, so a script cannot read it back.
    L.AddVariable("Duration", nullptr, lunex::Setter<&T::SetDuration>);
    L.CloseClass();
}

void EnableRestartAnimation_ForArtistWrap::Register(lunex::LuaState& L) {
    using T = EnableRestartAnimation_ForArtist;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("animators", lunex::Getter<&T::animators>, lunex::Setter<&T::SetAnimators>);
    L.CloseClass();
}
