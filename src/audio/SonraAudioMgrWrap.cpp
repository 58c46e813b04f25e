/*
 * Binds the sound manager and its single-instance base to Lua. Members that scripts can call as
 * they stand are bound directly; the free functions below cover the rest: calls with optional
 * arguments, where each argument count needs its own function, a null check, and access to static
 * state. The first Register describes the manager and names the base as its parent; the second
 * describes that base, which carries Exists and Instance. No state is kept here, so each script
 * call goes straight to the manager or to its static members.
 */
#include "audio/SonraAudioMgrWrap.h"

#include <stdexcept>
#include <string>

#include "bindings/SonraTypes.h"
#include "lunex/Wrap.h"

namespace {

using Kiv::SonraAudioMgr;
using T = SonraAudioMgr;
using Base = Framework::SingletonScenelet<T>;
using Instance = mw::audio::studio::EventInstance;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;

// A function pointer carries no default arguments, so each count gets its own function. The
// shorter forms leave the callback, the target or both null.
void Init1(T& self, const std::string& path) { self.Init(path); }
void Init2(T& self, const std::string& path, Fn fn) { self.Init(path, std::move(fn)); }
void Init3(T& self, const std::string& path, Fn fn, Table target) { self.Init(path, std::move(fn), std::move(target)); }

// A null array is refused here because the next step dereferences it. The manager copies the
// names, so later edits to the script's array have no effect until this is called again.
void SetNotUnloadBankNames(T& self, const lunex::ArrayPtr<std::string>& names) {
    if (!names) throw std::invalid_argument("SonraAudioMgr.SetNotUnloadBankNames: the name array is missing");
    self.SetNotUnloadBankNames(*names);
}

// Neither form returns the instance; the callback is the script's only way to receive it.
void CreateBg1(T& self, const std::string& path) { self.CreateBgEventInstance(path); }
void CreateBg2(T& self, const std::string& path, T::InstanceCallback fn) { self.CreateBgEventInstance(path, std::move(fn)); }
void CreateEffect1(T& self, const std::string& path) { self.CreateEffectEventInstance(path); }
void CreateEffect2(T& self, const std::string& path, T::InstanceCallback fn) {
    self.CreateEffectEventInstance(path, std::move(fn));
}

// Without a target the function is called with no leading table. A Lua method written with a colon
// therefore needs the three-argument form to receive its self.
void SetStopped2(T& self, Instance i, Fn fn) { self.SetStoppedCallback(i, std::move(fn)); }
void SetStopped3(T& self, Instance i, Fn fn, Table target) { self.SetStoppedCallback(i, std::move(fn), std::move(target)); }
void SetEvent2(T& self, Instance i, Fn fn) { self.SetEventCallback(i, std::move(fn)); }
void SetEvent3(T& self, Instance i, Fn fn, Table target) { self.SetEventCallback(i, std::move(fn), std::move(target)); }

// One script name covers two different jobs: with no argument it undoes PauseEffect on the whole
// bus, with a name it plays that event.
void PlayEffect0(T& self) { self.PlayEffect(); }
void PlayEffect1(T& self, const std::string& name) { self.PlayEffect(name); }

// Hands out the pointer, not a copy of the names, so a script that changes an element changes the
// manager's own list.
lunex::ArrayPtr<std::string> GetMasterBankNames() { return T::MasterBankNames(); }
void SetMasterBankNames(lunex::ArrayPtr<std::string> names) { T::SetMasterBankNames(std::move(names)); }

T* GetInstance() { return T::Instance(); }
bool GetExists() { return T::Exists(); }

}  // namespace

// The calls between OpenClass and CloseClass all describe the class just opened, so a new member
// has to be added between them.
void Kiv_SonraAudioMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("Init", lunex::Overloads<T, "Init", &Init1, &Init2, &Init3>);
    // Static, unlike its neighbours: it takes only the bank name and no manager object.
    L.AddFunction("GetBankPath", lunex::Fn<&T::GetBankPath>);
    L.AddFunction("GetBankByEventPath", lunex::Fn<&T::GetBankByEventPath>);
    L.AddFunction("HasBankLoadedByEventPath", lunex::Fn<&T::HasBankLoadedByEventPath>);
    L.AddFunction("UnloadAllOldBanks", lunex::Fn<&T::UnloadAllOldBanks>);
    L.AddFunction("SetNotUnloadBankNames", lunex::Fn<&SetNotUnloadBankNames>);
    L.AddFunction("CreateBgEventInstance", lunex::Overloads<T, "CreateBgEventInstance", &CreateBg1, &CreateBg2>);
    L.AddFunction("CreateEffectEventInstance", lunex::Overloads<T, "CreateEffectEventInstance", &CreateEffect1, &CreateEffect2>);
    // These give the instance back as the return value, unlike the two Create functions above.
    L.AddFunction("SyncCreateBgEventInstance", lunex::Fn<&T::SyncCreateBgEventInstance>);
    L.AddFunction("SyncCreateEffectEventInstance", lunex::Fn<&T::SyncCreateEffectEventInstance>);
    L.AddFunction("SetStoppedCallback", lunex::Overloads<T, "SetStoppedCallback", &SetStopped2, &SetStopped3>);
    L.AddFunction("RemoveStoppedCallback", lunex::Fn<&T::RemoveStoppedCallback>);
    L.AddFunction("SetEventCallback", lunex::Overloads<T, "SetEventCallback", &SetEvent2, &SetEvent3>);
    L.AddFunction("RemoveEventCallback", lunex::Fn<&T::RemoveEventCallback>);
    L.AddFunction("PlayBgm", lunex::Fn<&T::PlayBgm>);
    L.AddFunction("SyncPlayBgm", lunex::Fn<&T::SyncPlayBgm>);
    L.AddFunction("StopBgm", lunex::Fn<&T::StopBgm>);
    L.AddFunction("PlayEffect", lunex::Overloads<T, "PlayEffect", &PlayEffect0, &PlayEffect1>);
    L.AddFunction("SyncPlayEffect", lunex::Fn<&T::SyncPlayEffect>);
    L.AddFunction("PauseEffect", lunex::Fn<&T::PauseEffect>);
    L.AddFunction("StopAllEffects", lunex::Fn<&T::StopAllEffects>);
    L.AddFunction("StopEffect", lunex::Fn<&T::StopEffect>);
    L.AddFunction("TestPlay", lunex::Fn<&T::TestPlay>);
    L.AddFunction("GetVoiceLoudness", lunex::Fn<&T::GetVoiceLoudness>);
    L.AddFunction("ResetDspInitState", lunex::Fn<&T::ResetDspInitState>);
    // Lua's own metamethod names: comparing two distinct objects with == and calling tostring()
    // end up here.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Assigning to one of these four runs the manager's setter method, so the change can reach the
    // bus as well as the stored value.
    L.AddVariable("IsBgmMute", lunex::Getter<&T::IsBgmMute>, lunex::Setter<&T::SetIsBgmMute>);
    L.AddVariable("IsEffectMute", lunex::Getter<&T::IsEffectMute>, lunex::Setter<&T::SetIsEffectMute>);
    L.AddVariable("BgVolume", lunex::Getter<&T::BgVolume>, lunex::Setter<&T::SetBgVolume>);
    L.AddVariable("EffectVolume", lunex::Getter<&T::EffectVolume>, lunex::Setter<&T::SetEffectVolume>);
    // Bound to the data member itself: an assignment only stores the value, and no setter runs.
    L.AddVariable("isNeedReleaseEventInstance", lunex::Getter<&T::isNeedReleaseEventInstance>,
                  lunex::Setter<&T::isNeedReleaseEventInstance>);
    // Both defaults are static and plainly stored, so changing one does not by itself move
    // BgVolume or EffectVolume.
    L.AddVariable("DEFAULT_BG_VOLUME", lunex::Getter<&T::DEFAULT_BG_VOLUME>, lunex::Setter<&T::DEFAULT_BG_VOLUME>);
    L.AddVariable("DEFAULT_EFFECT_VOLUME", lunex::Getter<&T::DEFAULT_EFFECT_VOLUME>, lunex::Setter<&T::DEFAULT_EFFECT_VOLUME>);
    // Lowering a limit does not shorten the recent list at that moment; only the number changes.
    L.AddVariable("maxRecentBgEventCount", lunex::Getter<&T::maxRecentBgEventCount>, lunex::Setter<&T::maxRecentBgEventCount>);
    L.AddVariable("maxRecentEffectEventCount", lunex::Getter<&T::maxRecentEffectEventCount>,
                  lunex::Setter<&T::maxRecentEffectEventCount>);
    L.AddVariable("MasterBankNames", lunex::Getter<&GetMasterBankNames>, lunex::Setter<&SetMasterBankNames>);
    L.AddVariable("resultsLength", lunex::Getter<&T::resultsLength>, lunex::Setter<&T::resultsLength>);
    // The null setter makes this and the following five names read-only for scripts, matching the
    // const strings behind them.
    L.AddVariable("BANK_PATH", lunex::Getter<&T::BANK_PATH>, nullptr);
    L.AddVariable("BANK_EXTENSION", lunex::Getter<&T::BANK_EXTENSION>, nullptr);
    L.AddVariable("ASSETS_SUFFIX", lunex::Getter<&T::ASSETS_SUFFIX>, nullptr);
    L.AddVariable("VOICE_BUSS", lunex::Getter<&T::VOICE_BUSS>, nullptr);
    L.AddVariable("EFFECT_BUSS", lunex::Getter<&T::EFFECT_BUSS>, nullptr);
    L.AddVariable("BG_BUSS", lunex::Getter<&T::BG_BUSS>, nullptr);
    L.CloseClass();
}

// The explicit third argument gives the template instance a script name that is a plain
// identifier.
void Framework_SingletonScenelet_Kiv_SonraAudioMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonScenelet_Kiv_SonraAudioMgr");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Both are read as variables, so a script writes .Instance without parentheses.
    L.AddVariable("Exists", lunex::Getter<&GetExists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&GetInstance>, nullptr);
    L.CloseClass();
}
