/*
 * Exposes the audio middleware to scripts: its runtime manager, its handle records and its
 * enumerations. Handle methods are registered directly where their signature allows it; those that
 * fill a reference go through Out0 or Out1, so that a script receives the Result first and the
 * value after it. Event callbacks take a longer path, because Relay moves them from the
 * middleware's thread to the main thread. The bank functions work on static state of
 * SonraBankRegistry, shared by all script states. Register opens no module; the caller does that.
 */
#include "bindings/SonraWrap.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/SonraBankRegistry.h"
#include "bindings/DelegateCatalogue.h"
#include "core/MainThreadRunner.h"
#include "lunex/Wrap.h"
#include "middleware/audio/RuntimeManager.h"

namespace {

using namespace mw::audio;
using namespace mw::audio::studio;
using ScriptEventCallback = Delegates::Sonra_Studio_EventCallback;

// A getter with an out-value: `local result, value = handle:GetX(nil)`.
template <class H, class V, Result (H::*M)(V&) const>
Result Out0(const H& self, lunex::Out<V> out) {
    // The member is a template argument, so each instantiation is an ordinary function whose
    // address lunex::Fn can take. For bank:GetEventCount(nil), V is int, out.Get() is the int that
    // the middleware fills, and the script receives the Result and then that count.
    return (self.*M)(out.Get());
}
// One argument, then the out-value.
template <class H, class A, class V, Result (H::*M)(A, V&) const>
Result Out1(const H& self, std::remove_cvref_t<A> a, lunex::Out<V> out) {
    // A must be exactly the member's parameter type or M would not match, while the parameter
    // itself has reference and const removed. For GetBus, A is const std::string& and a is a
    // std::string that lives through the call.
    return (self.*M)(a, out.Get());
}

// Gives the == of a handle type a plain function address to register as __eq. Without it Lua would
// compare two handles by identity, and two copies of one handle would count as different.
template <class R>
bool Equal(const R& a, const R& b) {
    return a == b;
}

// --- Runtime manager -----------------------------------------------------------------------------

studio::System StudioSystem() { return RuntimeManager::StudioSystem(); }
// Like the other runtime manager functions here, it takes no object: scripts use it on the class
// itself.
bool IsInitialized() { return RuntimeManager::IsInitialized(); }
// Returns the instance alone, without a Result, unlike CreateInstance on an event description.
// Nothing here releases the instance; the handle has Release for that.
EventInstance CreateInstance(const std::string& path) { return RuntimeManager::CreateInstance(path); }
bool HasBankLoaded(const std::string& name) { return RuntimeManager::HasBankLoaded(name); }
void WaitForAllSampleLoading() { RuntimeManager::WaitForAllSampleLoading(); }
std::string DefaultBankPath(const std::string& name) { return RuntimeManager::DefaultBankPath(name); }

// The bank operations the sound manager adds to the runtime manager.
using Kiv::SonraBankRegistry;
// Leaves the sample and flag settings to the registry's defaults. Scripts pass one or three
// arguments; there is no form for two.
void LoadBank1(const std::string& name) { SonraBankRegistry::LoadBank(name); }
void LoadBank3(const std::string& name, bool loadSamples, LoadBankFlags flags) {
    SonraBankRegistry::LoadBank(name, loadSamples, flags);
}
// A null array means that no bank is excluded and becomes an empty list. The conditional yields a
// vector by value, so a given array is copied before the call.
void UnloadAllBanks(const lunex::ArrayPtr<std::string>& excluded) {
    SonraBankRegistry::UnloadAllBanks(excluded ? *excluded : std::vector<std::string>{});
}
bool AnyBankSelfLoading() { return SonraBankRegistry::AnyBankSelfLoading(); }
// Returns a copy of the hook, so later assignments do not change what the script already holds.
SonraBankRegistry::GetBankPath GetBankPathHook() { return SonraBankRegistry::getBankPath; }
// The hook is a single static value of the registry: assigning it replaces the previous one for
// the whole program, whichever script state set it.
void SetBankPathHook(SonraBankRegistry::GetBankPath hook) { SonraBankRegistry::getBankPath = std::move(hook); }

// --- Instances -----------------------------------------------------------------------------------

// The middleware calls back on its own thread; the script's function is handed to the main thread
// there and runs in the next frame. The delegate itself is only ever copied, called and destroyed
// on the main thread (the middleware destroys its callback copies there too).
EventCallback Relay(ScriptEventCallback callback) {
    Framework::MainThreadRunner::Instance();  // exists before the middleware thread posts to it
    // Both the middleware and the queued task copy the closure. With the delegate behind a shared
    // pointer, those copies touch only the atomic reference count and never the delegate with its
    // script function.
    auto held = std::make_shared<const ScriptEventCallback>(std::move(callback));
    return [held](EventCallbackType type, EventInstance instance, void*) {
        // Without a runner there is nowhere to hand the call, so the notification is dropped and
        // the middleware still gets Ok. Asking Exists first also keeps this thread from calling
        // Instance when there is no runner.
        if (Framework::MainThreadRunner::Exists()) {
            // The type and the instance handle are captured by value, because the callback has
            // returned by the time the task runs. The middleware's parameter pointer is not kept
            // for the later frame; the script's function receives null in its place.
            Framework::MainThreadRunner::Instance()->RunOnMainThread(
                [held, type, instance] { (*held)(type, instance, nullptr); }, "Sonra.Studio.EventCallback");
        }
        // Returned before the script's function has run, so nothing that function returns can
        // reach the middleware.
        return Result::Ok;
    };
}

Result SetCallbackMask(const EventInstance& self, ScriptEventCallback callback, EventCallbackType mask) {
    // A null delegate must not go through Relay: the closure around it would itself be non-null,
    // and the first event would then call an empty delegate. Passing nullptr removes the callback
    // instead.
    if (!callback) return self.SetCallback(nullptr, mask);
    return self.SetCallback(Relay(std::move(callback)), mask);
}
// The form without a mask. SetCallback(f) listens to all types, and SetCallback(nil) comes through
// here too and ends as a null callback with the mask All.
Result SetCallbackAll(const EventInstance& self, ScriptEventCallback callback) {
    return SetCallbackMask(self, std::move(callback), EventCallbackType::All);
}

// Two arguments stand before the out-value, one more than Out1 handles. A script writes local
// result, bank = system:LoadBankFile(path, flags, nil).
Result LoadBankFile(const studio::System& self, const std::string& path, LoadBankFlags flags, lunex::Out<Bank> bank) {
    return self.LoadBankFile(path, flags, bank.Get());
}

Result AddDsp(const ChannelGroup& self, int index, Dsp dsp) { return self.AddDsp(index, dsp); }

}  // namespace

void SonraIntegration_RuntimeManagerWrap::Register(lunex::LuaState& L) {
    L.OpenClass(RuntimeManager::StaticType(), &engine::Component::StaticType());
    L.AddFunction("CreateInstance", lunex::Fn<&CreateInstance>);
    L.AddFunction("HasBankLoaded", lunex::Fn<&HasBankLoaded>);
    L.AddFunction("WaitForAllSampleLoading", lunex::Fn<&WaitForAllSampleLoading>);
    L.AddFunction("DefaultBankPath", lunex::Fn<&DefaultBankPath>);
    // RuntimeManager is only the class under which scripts find LoadBank; both functions do their
    // work in SonraBankRegistry.
    L.AddFunction("LoadBank", lunex::Overloads<RuntimeManager, "LoadBank", &LoadBank1, &LoadBank3>);
    L.AddFunction("UnloadAllBanks", lunex::Fn<&UnloadAllBanks>);
    L.AddFunction("AnyBankSelfLoading", lunex::Fn<&AnyBankSelfLoading>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("StudioSystem", lunex::Getter<&StudioSystem>, nullptr);
    L.AddVariable("IsInitialized", lunex::Getter<&IsInitialized>, nullptr);
    // The only writable variable of this class; the setter lets a script supply its own bank path
    // function.
    L.AddVariable("getBankPath", lunex::Getter<&GetBankPathHook>, lunex::Setter<&SetBankPathHook>);
    L.CloseClass();
}

void Sonra_ResultWrap::Register(lunex::LuaState& L) {
    using E = Result;
    // The enumeration wrappers below follow this same pattern: constants as read-only variables,
    // then IntToEnum, then the traits after closing.
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The constant is a template argument, so its number comes from the C++ enumeration at compile
    // time. Only the name is written by hand, and a new constant stays unknown to scripts by name
    // until it gets a line here.
    L.AddVariable("Ok", lunex::EnumValue<E::Ok>, nullptr);
    L.AddVariable("ErrEventAlreadyLoaded", lunex::EnumValue<E::ErrEventAlreadyLoaded>, nullptr);
    L.AddVariable("ErrEventNotFound", lunex::EnumValue<E::ErrEventNotFound>, nullptr);
    L.AddVariable("ErrFileBad", lunex::EnumValue<E::ErrFileBad>, nullptr);
    L.AddVariable("ErrFileNotFound", lunex::EnumValue<E::ErrFileNotFound>, nullptr);
    L.AddVariable("ErrInvalidHandle", lunex::EnumValue<E::ErrInvalidHandle>, nullptr);
    L.AddVariable("ErrInvalidParam", lunex::EnumValue<E::ErrInvalidParam>, nullptr);
    L.AddVariable("ErrNotReady", lunex::EnumValue<E::ErrNotReady>, nullptr);
    // For scripts that hold a plain number and need the enumeration value, for example one read
    // from stored data.
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    // Takes no script state, so it is not part of the class table; it runs again each time
    // Register does.
    lunex::RegisterEnumTraits<E>();
}

void Sonra_DspTypeWrap::Register(lunex::LuaState& L) {
    using E = DspType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Unknown", lunex::EnumValue<E::Unknown>, nullptr);
    L.AddVariable("Fader", lunex::EnumValue<E::Fader>, nullptr);
    L.AddVariable("Fft", lunex::EnumValue<E::Fft>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Sonra_DSPWrap::Register(lunex::LuaState& L) {
    using R = Dsp;
    // No base class, and the table name is given explicitly. The other handle records leave both
    // to the defaults.
    L.OpenClass(lunex::RecordInfo<R>::Type(), nullptr, "DSP");
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("GetType", lunex::Fn<&Out0<R, DspType, &R::GetType>>);
    L.AddFunction("SetParameterInt", lunex::Fn<&R::SetParameterInt>);
    // The first int is the type of the argument and the second that of the out-value:
    // dsp:GetParameterInt(0, nil) asks for parameter 0 and returns the Result and its value.
    L.AddFunction("GetParameterInt", lunex::Fn<&Out1<R, int, int, &R::GetParameterInt>>);
    L.AddFunction("SetMeteringEnabled", lunex::Fn<&R::SetMeteringEnabled>);
    L.AddFunction("Release", lunex::Fn<&R::Release>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Sonra_ChannelGroupWrap::Register(lunex::LuaState& L) {
    using R = ChannelGroup;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("AddDsp", lunex::Fn<&AddDsp>);
    // The out-value is itself a handle, so a script can go on with the Dsp methods on what it
    // receives.
    L.AddFunction("GetDsp", lunex::Fn<&Out1<R, int, Dsp, &R::GetDsp>>);
    L.AddFunction("GetNumDsps", lunex::Fn<&Out0<R, int, &R::GetNumDsps>>);
    L.AddFunction("GetAudibility", lunex::Fn<&Out0<R, float, &R::GetAudibility>>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Sonra_Studio_SystemWrap::Register(lunex::LuaState& L) {
    using R = studio::System;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("LoadBankFile", lunex::Fn<&LoadBankFile>);
    L.AddFunction("GetBankCount", lunex::Fn<&Out0<R, int, &R::GetBankCount>>);
    // The const reference has to be spelled out, because it is part of the member's signature;
    // plain std::string would not compile.
    L.AddFunction("GetEvent", lunex::Fn<&Out1<R, const std::string&, EventDescription, &R::GetEvent>>);
    L.AddFunction("GetBus", lunex::Fn<&Out1<R, const std::string&, Bus, &R::GetBus>>);
    L.AddFunction("FlushSampleLoading", lunex::Fn<&R::FlushSampleLoading>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Sonra_Studio_BankWrap::Register(lunex::LuaState& L) {
    using R = Bank;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("GetPath", lunex::Fn<&Out0<R, std::string, &R::GetPath>>);
    // The bank and its sample data have separate states: this one tells about the bank,
    // GetSampleLoadingState about the samples that LoadSampleData and UnloadSampleData deal with.
    L.AddFunction("GetLoadingState", lunex::Fn<&Out0<R, LoadingState, &R::GetLoadingState>>);
    L.AddFunction("LoadSampleData", lunex::Fn<&R::LoadSampleData>);
    L.AddFunction("UnloadSampleData", lunex::Fn<&R::UnloadSampleData>);
    L.AddFunction("GetSampleLoadingState", lunex::Fn<&Out0<R, LoadingState, &R::GetSampleLoadingState>>);
    L.AddFunction("GetEventCount", lunex::Fn<&Out0<R, int, &R::GetEventCount>>);
    L.AddFunction("Unload", lunex::Fn<&R::Unload>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Sonra_Studio_EventDescriptionWrap::Register(lunex::LuaState& L) {
    using R = EventDescription;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("GetPath", lunex::Fn<&Out0<R, std::string, &R::GetPath>>);
    L.AddFunction("GetLength", lunex::Fn<&Out0<R, float, &R::GetLength>>);
    L.AddFunction("IsOneshot", lunex::Fn<&Out0<R, bool, &R::IsOneshot>>);
    // Creating has the same shape as a getter, so Out0 fits: the new instance is the out-value and
    // comes after the Result.
    L.AddFunction("CreateInstance", lunex::Fn<&Out0<R, EventInstance, &R::CreateInstance>>);
    L.AddFunction("GetInstanceCount", lunex::Fn<&Out0<R, int, &R::GetInstanceCount>>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Sonra_Studio_EventInstanceWrap::Register(lunex::LuaState& L) {
    using R = EventInstance;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("GetDescription", lunex::Fn<&Out0<R, EventDescription, &R::GetDescription>>);
    L.AddFunction("Start", lunex::Fn<&R::Start>);
    L.AddFunction("Stop", lunex::Fn<&R::Stop>);
    L.AddFunction("Release", lunex::Fn<&R::Release>);
    L.AddFunction("GetPlaybackState", lunex::Fn<&Out0<R, PlaybackState, &R::GetPlaybackState>>);
    L.AddFunction("SetPaused", lunex::Fn<&R::SetPaused>);
    L.AddFunction("GetPaused", lunex::Fn<&Out0<R, bool, &R::GetPaused>>);
    L.AddFunction("SetVolume", lunex::Fn<&R::SetVolume>);
    L.AddFunction("GetVolume", lunex::Fn<&Out0<R, float, &R::GetVolume>>);
    L.AddFunction("GetTimelinePosition", lunex::Fn<&Out0<R, float, &R::GetTimelinePosition>>);
    L.AddFunction("SetParameterByName", lunex::Fn<&R::SetParameterByName>);
    L.AddFunction("GetParameterByName", lunex::Fn<&Out1<R, const std::string&, float, &R::GetParameterByName>>);
    // One argument selects the form for all types, two the form with a mask. Both end in
    // SetCallbackMask, so null handling and the move to the main thread are the same for either.
    L.AddFunction("SetCallback", lunex::Overloads<R, "SetCallback", &SetCallbackAll, &SetCallbackMask>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Sonra_Studio_BusWrap::Register(lunex::LuaState& L) {
    using R = Bus;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("IsValid", lunex::Fn<&R::IsValid>);
    L.AddFunction("GetPath", lunex::Fn<&Out0<R, std::string, &R::GetPath>>);
    L.AddFunction("StopAllEvents", lunex::Fn<&R::StopAllEvents>);
    L.AddFunction("SetPaused", lunex::Fn<&R::SetPaused>);
    L.AddFunction("GetPaused", lunex::Fn<&Out0<R, bool, &R::GetPaused>>);
    L.AddFunction("SetMute", lunex::Fn<&R::SetMute>);
    L.AddFunction("GetMute", lunex::Fn<&Out0<R, bool, &R::GetMute>>);
    L.AddFunction("SetVolume", lunex::Fn<&R::SetVolume>);
    L.AddFunction("GetVolume", lunex::Fn<&Out0<R, float, &R::GetVolume>>);
    // The way from a bus to its effects, and the only registered function that yields a channel
    // group: bus:GetChannelGroup(nil), then group:GetDsp(0, nil).
    L.AddFunction("GetChannelGroup", lunex::Fn<&Out0<R, ChannelGroup, &R::GetChannelGroup>>);
    L.AddFunction("__eq", lunex::Fn<&Equal<R>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

// The values serve two purposes: as the mask given to SetCallback and as the type that the
// script's function receives.
void Sonra_Studio_EventCallbackTypeWrap::Register(lunex::LuaState& L) {
    using E = EventCallbackType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Created", lunex::EnumValue<E::Created>, nullptr);
    L.AddVariable("Destroyed", lunex::EnumValue<E::Destroyed>, nullptr);
    L.AddVariable("Starting", lunex::EnumValue<E::Starting>, nullptr);
    L.AddVariable("Started", lunex::EnumValue<E::Started>, nullptr);
    L.AddVariable("Restarted", lunex::EnumValue<E::Restarted>, nullptr);
    L.AddVariable("Stopped", lunex::EnumValue<E::Stopped>, nullptr);
    L.AddVariable("StartFailed", lunex::EnumValue<E::StartFailed>, nullptr);
    // The mask that SetCallback uses when the script gives none.
    L.AddVariable("All", lunex::EnumValue<E::All>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

// The flags argument of the three-argument LoadBank and of LoadBankFile on the studio system.
void Sonra_Studio_LoadBankFlagsWrap::Register(lunex::LuaState& L) {
    using E = LoadBankFlags;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Normal", lunex::EnumValue<E::Normal>, nullptr);
    L.AddVariable("NonBlocking", lunex::EnumValue<E::NonBlocking>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

// Shared by the two state queries of a bank, so a value alone does not tell whether it speaks of
// the bank or of its samples.
void Sonra_Studio_LoadingStateWrap::Register(lunex::LuaState& L) {
    using E = LoadingState;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Unloading", lunex::EnumValue<E::Unloading>, nullptr);
    L.AddVariable("Unloaded", lunex::EnumValue<E::Unloaded>, nullptr);
    L.AddVariable("Loading", lunex::EnumValue<E::Loading>, nullptr);
    L.AddVariable("Loaded", lunex::EnumValue<E::Loaded>, nullptr);
    L.AddVariable("Error", lunex::EnumValue<E::Error>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Sonra_Studio_StopModeWrap::Register(lunex::LuaState& L) {
    using E = StopMode;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("AllowFadeout", lunex::EnumValue<E::AllowFadeout>, nullptr);
    L.AddVariable("Immediate", lunex::EnumValue<E::Immediate>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

// Starting and Stopped are also names in EventCallbackType. They are different types there, so
// scripts must take each constant from the right table.
void Sonra_Studio_PlaybackStateWrap::Register(lunex::LuaState& L) {
    using E = PlaybackState;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Playing", lunex::EnumValue<E::Playing>, nullptr);
    L.AddVariable("Sustaining", lunex::EnumValue<E::Sustaining>, nullptr);
    L.AddVariable("Stopped", lunex::EnumValue<E::Stopped>, nullptr);
    L.AddVariable("Starting", lunex::EnumValue<E::Starting>, nullptr);
    L.AddVariable("Stopping", lunex::EnumValue<E::Stopping>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}
