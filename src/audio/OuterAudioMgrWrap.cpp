/*
 * Publishes the external-audio player and its single-instance base to scripts. Play is offered in
 * several argument forms that lead to the two C++ overloads, while IsMute is a variable whose
 * setter goes through SetIsMute and so reaches the source.
 */
#include "audio/OuterAudioMgrWrap.h"

#include "audio/SingletonBaseWrap.h"
#include "lunex/Wrap.h"

namespace {

using Framework::OuterAudioMgr;
using T = OuterAudioMgr;

// A pointer to a member function does not carry default arguments, so the form without a target
// needs an adapter of its own; the target is then null and the function is called with the path
// alone.
void PlayFn(T& self, const std::string& name, lunex::LuaFunctionPtr fn) { self.Play(name, std::move(fn)); }
void PlayFnTarget(T& self, const std::string& name, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    self.Play(name, std::move(fn), std::move(target));
}
void PlayTyped(T& self, const std::string& name, T::FinishHandler callback) { self.Play(name, std::move(callback)); }

}  // namespace

void Framework_OuterAudioMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    // A script function is tried before the typed callback, so a plain function is never wrapped.
    L.AddFunction("Play", lunex::Overloads<T, "Play", &PlayFn, &PlayTyped, &PlayFnTarget>);
    L.AddFunction("Stop", lunex::Fn<&T::Stop>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("IsMute", lunex::Getter<&T::IsMute>, lunex::Setter<&T::SetIsMute>);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_OuterAudioMgrWrap::Register(lunex::LuaState& L) {
    Framework::SingletonSceneletBase<T>::Register(L);
}
