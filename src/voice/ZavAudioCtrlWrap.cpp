/*
 * Exposes the voice audio and effect controls to Lua scripts as four classes: two interfaces and
 * the concrete class behind each. Each Register opens its class with a base type, adds functions,
 * constants and an event, then closes it, so every addition has to stand between OpenClass and
 * CloseClass. The two templates hold the operations that an interface and its implementation
 * share, and are instantiated once for each. Constants are registered on the interfaces, while
 * construction and handle management are registered on the concrete classes.
 */
#include "voice/ZavAudioCtrlWrap.h"

#include "voice/ZavAudioCtrl.h"
#include "voice/ZavAudioEffectCtrl.h"
#include "voice/ZavWrapSupport.h"

namespace {

using QuorrelMobileGaming::IQMGAudioCtrl;
using QuorrelMobileGaming::IQMGAudioEffectCtrl;

// The 26 operations of the audio control, on the class T.
template <class T>
void AddAudioOperations(lunex::LuaState& L) {
    // Each entry pairs the script's name with a member pointer taken on T. A member missing from T
    // therefore breaks the build instead of surfacing when a script calls it, but the string
    // beside it is not checked: a typo there only shows up in scripts.
    L.AddFunction("PauseAudio", lunex::Fn<&T::PauseAudio>);
    L.AddFunction("ResumeAudio", lunex::Fn<&T::ResumeAudio>);
    L.AddFunction("EnableMic", lunex::Fn<&T::EnableMic>);
    L.AddFunction("GetMicState", lunex::Fn<&T::GetMicState>);
    L.AddFunction("EnableSpeaker", lunex::Fn<&T::EnableSpeaker>);
    L.AddFunction("GetSpeakerState", lunex::Fn<&T::GetSpeakerState>);
    L.AddFunction("EnableAudioCaptureDevice", lunex::Fn<&T::EnableAudioCaptureDevice>);
    L.AddFunction("EnableAudioPlayDevice", lunex::Fn<&T::EnableAudioPlayDevice>);
    L.AddFunction("IsAudioCaptureDeviceEnabled", lunex::Fn<&T::IsAudioCaptureDeviceEnabled>);
    L.AddFunction("IsAudioPlayDeviceEnabled", lunex::Fn<&T::IsAudioPlayDeviceEnabled>);
    L.AddFunction("EnableAudioSend", lunex::Fn<&T::EnableAudioSend>);
    L.AddFunction("EnableAudioRecv", lunex::Fn<&T::EnableAudioRecv>);
    L.AddFunction("IsAudioSendEnabled", lunex::Fn<&T::IsAudioSendEnabled>);
    L.AddFunction("IsAudioRecvEnabled", lunex::Fn<&T::IsAudioRecvEnabled>);
    L.AddFunction("GetMicLevel", lunex::Fn<&T::GetMicLevel>);
    L.AddFunction("SetMicVolume", lunex::Fn<&T::SetMicVolume>);
    L.AddFunction("GetMicVolume", lunex::Fn<&T::GetMicVolume>);
    L.AddFunction("GetSpeakerLevel", lunex::Fn<&T::GetSpeakerLevel>);
    L.AddFunction("SetSpeakerVolume", lunex::Fn<&T::SetSpeakerVolume>);
    L.AddFunction("GetSpeakerVolume", lunex::Fn<&T::GetSpeakerVolume>);
    L.AddFunction("EnableLoopBack", lunex::Fn<&T::EnableLoopBack>);
    L.AddFunction("AddAudioBlackList", lunex::Fn<&T::AddAudioBlackList>);
    L.AddFunction("RemoveAudioBlackList", lunex::Fn<&T::RemoveAudioBlackList>);
    L.AddFunction("InitSpatializer", lunex::Fn<&T::InitSpatializer>);
    L.AddFunction("EnableSpatializer", lunex::Fn<&T::EnableSpatializer>);
    L.AddFunction("IsEnableSpatializer", lunex::Fn<&T::IsEnableSpatializer>);
    // Lua's tostring() looks for this metamethod name, so it has to keep this exact spelling. It
    // is a free function and does not depend on T.
    L.AddFunction("__tostring", lunex::ToString);
}

// The 23 operations of the effect control, on the class T.
template <class T>
void AddEffectOperations(lunex::LuaState& L) {
    L.AddFunction("StartAccompany", lunex::Fn<&T::StartAccompany>);
    L.AddFunction("StopAccompany", lunex::Fn<&T::StopAccompany>);
    L.AddFunction("IsAccompanyPlayEnd", lunex::Fn<&T::IsAccompanyPlayEnd>);
    L.AddFunction("PauseAccompany", lunex::Fn<&T::PauseAccompany>);
    L.AddFunction("ResumeAccompany", lunex::Fn<&T::ResumeAccompany>);
    L.AddFunction("EnableAccompanyPlay", lunex::Fn<&T::EnableAccompanyPlay>);
    L.AddFunction("EnableAccompanyLoopBack", lunex::Fn<&T::EnableAccompanyLoopBack>);
    L.AddFunction("SetAccompanyVolume", lunex::Fn<&T::SetAccompanyVolume>);
    L.AddFunction("GetAccompanyVolume", lunex::Fn<&T::GetAccompanyVolume>);
    L.AddFunction("GetAccompanyFileTotalTimeByMs", lunex::Fn<&T::GetAccompanyFileTotalTimeByMs>);
    L.AddFunction("GetAccompanyFileCurrentPlayedTimeByMs", lunex::Fn<&T::GetAccompanyFileCurrentPlayedTimeByMs>);
    L.AddFunction("SetAccompanyFileCurrentPlayedTimeByMs", lunex::Fn<&T::SetAccompanyFileCurrentPlayedTimeByMs>);
    // The sound effect entries from here to StopAllEffects stay callable from scripts even though
    // ZavAudioEffectCtrl answers 0 to them, so script code written against the full interface
    // finds every name.
    L.AddFunction("GetEffectsVolume", lunex::Fn<&T::GetEffectsVolume>);
    L.AddFunction("SetEffectsVolume", lunex::Fn<&T::SetEffectsVolume>);
    L.AddFunction("PlayEffect", lunex::Fn<&T::PlayEffect>);
    L.AddFunction("PauseEffect", lunex::Fn<&T::PauseEffect>);
    L.AddFunction("PauseAllEffects", lunex::Fn<&T::PauseAllEffects>);
    L.AddFunction("ResumeEffect", lunex::Fn<&T::ResumeEffect>);
    L.AddFunction("ResumeAllEffects", lunex::Fn<&T::ResumeAllEffects>);
    L.AddFunction("StopEffect", lunex::Fn<&T::StopEffect>);
    L.AddFunction("StopAllEffects", lunex::Fn<&T::StopAllEffects>);
    L.AddFunction("SetVoiceType", lunex::Fn<&T::SetVoiceType>);
    L.AddFunction("SetKaraokeType", lunex::Fn<&T::SetKaraokeType>);
    L.AddFunction("__tostring", lunex::ToString);
}

}  // namespace

void QuorrelMobileGaming_IQMGAudioCtrlWrap::Register(lunex::LuaState& L) {
    using T = IQMGAudioCtrl;
    // The second argument is the base type. The interface hangs directly below engine::Typed, and
    // the concrete class in turn names this interface as its base.
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    AddAudioOperations<T>(L);
    // The route constants are registered on the interface only; the concrete class's Register does
    // not repeat them.
    KIV_ZAV_WRAP_CONSTANT(T, AUDIOROUTE_OTHERS);
    KIV_ZAV_WRAP_CONSTANT(T, AUDIOROUTE_BUILDINRECIEVER);
    KIV_ZAV_WRAP_CONSTANT(T, AUDIOROUTE_SPEAKER);
    KIV_ZAV_WRAP_CONSTANT(T, AUDIOROUTE_HEADPHONE);
    KIV_ZAV_WRAP_CONSTANT(T, AUDIOROUTE_BLUETOOTH);
    KIV_ZAV_WRAP_INTERFACE_EVENT(T, QuorrelMobileGaming::ZavAudioRouteChangeCallback, OnAudioRouteChangeComplete);
    L.CloseClass();
}

void QuorrelMobileGaming_ZavAudioCtrlWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavAudioCtrl;
    L.OpenClass(T::StaticType(), &IQMGAudioCtrl::StaticType());
    // The same operations are added again, this time with pointers taken on the concrete class.
    AddAudioOperations<T>(L);
    L.AddFunction("OnDeviceStateChanged", lunex::Fn<&T::OnDeviceStateChanged>);
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("Uninit", lunex::Fn<&T::Uninit>);
    // New is offered on the concrete class only.
    L.AddFunction("New", lunex::Ctor<T>);
    KIV_ZAV_WRAP_EVENT(T, QuorrelMobileGaming::ZavAudioRouteChangeCallback, OnAudioRouteChangeComplete);
    L.CloseClass();
}

void QuorrelMobileGaming_IQMGAudioEffectCtrlWrap::Register(lunex::LuaState& L) {
    using T = IQMGAudioEffectCtrl;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    AddEffectOperations<T>(L);
// Expands to one constant registration per entry of KIV_ZAV_VOICE_TYPES; the first becomes
// KIV_ZAV_WRAP_CONSTANT(T, VOICE_TYPE_ORIGINAL_SOUND). Value goes unused because the constant is
// reached by its name. A voice type added to the list is registered without a change here.
#define KIV_ZAV_VOICE_TYPE_LINE(Name, Value) KIV_ZAV_WRAP_CONSTANT(T, Name);
    KIV_ZAV_VOICE_TYPES(KIV_ZAV_VOICE_TYPE_LINE)
#undef KIV_ZAV_VOICE_TYPE_LINE
    KIV_ZAV_WRAP_INTERFACE_EVENT(T, QuorrelMobileGaming::ZavAccompanyFileCompleteHandler,
                                 OnAccompanyFileCompleteHandler);
    L.CloseClass();
}

void QuorrelMobileGaming_ZavAudioEffectCtrlWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavAudioEffectCtrl;
    L.OpenClass(T::StaticType(), &IQMGAudioEffectCtrl::StaticType());
    AddEffectOperations<T>(L);
    // Init and Uninit are not part of the interface, so scripts reach them only through the
    // concrete type.
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("Uninit", lunex::Fn<&T::Uninit>);
    // The interface is abstract and cannot be built, hence no New there. A control made this way
    // holds a null handle until Init is called on it.
    L.AddFunction("New", lunex::Ctor<T>);
    // The concrete class holds the delegate as a data member, while the interface has only the
    // virtual add and remove pair; that is why the two registrations use different event macros.
    KIV_ZAV_WRAP_EVENT(T, QuorrelMobileGaming::ZavAccompanyFileCompleteHandler, OnAccompanyFileCompleteHandler);
    L.CloseClass();
}
