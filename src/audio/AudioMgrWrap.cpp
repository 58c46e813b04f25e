/*
 * Exposes AudioMgr to Lua as a class whose script base is its singleton type. Plain methods bind
 * directly, the PlayEffect overloads go through separately named functions, and properties use
 * accessors or the static fields themselves. A second Register hands the singleton base to a
 * shared template. Playback state stays in the manager; these wrappers only forward.
 */
#include "audio/AudioMgrWrap.h"

#include "audio/SingletonBaseWrap.h"
#include "lunex/Wrap.h"

namespace {

using Framework::AudioMgr;
using T = AudioMgr;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;

// Each overload gets a function of its own, so Overloads can list them without casts to pick a
// signature. PlayEffectFn leaves the target to the C++ default of null.
void PlayEffect0(T& self) { self.PlayEffect(); }
void PlayEffect1(T& self, const std::string& name) { self.PlayEffect(name); }
void PlayEffectFn(T& self, const std::string& name, Fn fn) { self.PlayEffect(name, std::move(fn)); }
void PlayEffectFnTarget(T& self, const std::string& name, Fn fn, Table target) {
    self.PlayEffect(name, std::move(fn), std::move(target));
}
void PlayEffectTyped(T& self, const std::string& name, Framework::ListenerEntry::Handler callback) {
    self.PlayEffect(name, std::move(callback));
}

// Returns the optional by value, so an idle manager yields an empty optional rather than an empty
// string.
std::optional<std::string> Bgm(T& self) { return self.BGM(); }
engine::AudioSource* BgSource(T& self) { return self.BgSource(); }
std::string AudioPath() { return T::AUDIO_PATH; }

}  // namespace

void Framework_AudioMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    L.AddFunction("PlayBgm", lunex::Fn<&T::PlayBgm>);
    L.AddFunction("StopBgm", lunex::Fn<&T::StopBgm>);
    // A script function is tried before the typed callback, so a plain function is never wrapped.
    L.AddFunction("PlayEffect", lunex::Overloads<T, "PlayEffect", &PlayEffect0, &PlayEffect1, &PlayEffectFn,
                                                 &PlayEffectTyped, &PlayEffectFnTarget>);
    L.AddFunction("PauseEffect", lunex::Fn<&T::PauseEffect>);
    L.AddFunction("StopEffect", lunex::Fn<&T::StopEffect>);
    L.AddFunction("CacheAudio", lunex::Fn<&T::CacheAudio>);
    L.AddFunction("UncacheAudio", lunex::Fn<&T::UncacheAudio>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // A null setter leaves the property without a write path; scripts change the music through
    // PlayBgm and StopBgm.
    L.AddVariable("BGM", lunex::Getter<&Bgm>, nullptr);
    L.AddVariable("BgSource", lunex::Getter<&BgSource>, nullptr);
    // Writes go through the member setters, which also update the existing audio sources.
    L.AddVariable("IsBgmMute", lunex::Getter<&T::IsBgmMute>, lunex::Setter<&T::SetIsBgmMute>);
    L.AddVariable("IsEffectMute", lunex::Getter<&T::IsEffectMute>, lunex::Setter<&T::SetIsEffectMute>);
    L.AddVariable("BgVolume", lunex::Getter<&T::BgVolume>, lunex::Setter<&T::SetBgVolume>);
    L.AddVariable("EffectVolume", lunex::Getter<&T::EffectVolume>, lunex::Setter<&T::SetEffectVolume>);
    L.AddVariable("AUDIO_PATH", lunex::Getter<&AudioPath>, nullptr);
    // These bind the static fields directly. The constructor copies the two defaults, so setting
    // DEFAULT_BG_VOLUME to 0.5 leaves a manager that already exists at its current BgVolume.
    L.AddVariable("DEFAULT_BG_VOLUME", lunex::Getter<&T::DEFAULT_BG_VOLUME>, lunex::Setter<&T::DEFAULT_BG_VOLUME>);
    L.AddVariable("DEFAULT_EFFECT_VOLUME", lunex::Getter<&T::DEFAULT_EFFECT_VOLUME>, lunex::Setter<&T::DEFAULT_EFFECT_VOLUME>);
    L.AddVariable("LOW_BG_VOLUME", lunex::Getter<&T::LOW_BG_VOLUME>, lunex::Setter<&T::LOW_BG_VOLUME>);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_AudioMgrWrap::Register(lunex::LuaState& L) {
    Framework::SingletonSceneletBase<T>::Register(L);
}
