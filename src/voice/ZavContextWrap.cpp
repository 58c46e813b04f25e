/*
 * Publishes the voice context to scripts as two classes, the interface first and the concrete
 * context deriving from it. Each Register opens its class, adds the methods by name, then the data
 * members and events, and closes it. Constants and events are expanded from the lists in
 * ZavContext.h, so an entry added there is registered here as well, while a new method needs its
 * own AddFunction line. Nothing here holds state; a script call goes straight to the bound C++
 * member.
 */
#include "voice/ZavContextWrap.h"

#include "voice/ZavContext.h"
#include "voice/ZavWrapSupport.h"

void QuorrelMobileGaming_IQMGContextWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::IQMGContext;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("GetInstance", lunex::Fn<&T::GetInstance>);
    // A pointer to a pure virtual member: the call is dispatched on the object, so a script
    // holding the interface still runs ZavContext's override.
    L.AddFunction("Poll", lunex::Fn<&T::Poll>);
    L.AddFunction("Pause", lunex::Fn<&T::Pause>);
    L.AddFunction("Resume", lunex::Fn<&T::Resume>);
    L.AddFunction("GetSDKVersion", lunex::Fn<&T::GetSDKVersion>);
    L.AddFunction("SetAppVersion", lunex::Fn<&T::SetAppVersion>);
    L.AddFunction("SetLogLevel", lunex::Fn<&T::SetLogLevel>);
    L.AddFunction("SetLogPath", lunex::Fn<&T::SetLogPath>);
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("Uninit", lunex::Fn<&T::Uninit>);
    L.AddFunction("IsRoomEntered", lunex::Fn<&T::IsRoomEntered>);
    L.AddFunction("EnterRoom", lunex::Fn<&T::EnterRoom>);
    L.AddFunction("EnterTeamRoom", lunex::Fn<&T::EnterTeamRoom>);
    L.AddFunction("ExitRoom", lunex::Fn<&T::ExitRoom>);
    L.AddFunction("SetAdvanceParams", lunex::Fn<&T::SetAdvanceParams>);
    L.AddFunction("GetRoom", lunex::Fn<&T::GetRoom>);
    L.AddFunction("GetAudioCtrl", lunex::Fn<&T::GetAudioCtrl>);
    L.AddFunction("GetAudioEffectCtrl", lunex::Fn<&T::GetAudioEffectCtrl>);
    L.AddFunction("GetPttCtrl", lunex::Fn<&T::GetPttCtrl>);
    L.AddFunction("SetTestEnv", lunex::Fn<&T::SetTestEnv>);
    L.AddFunction("SetRecvMixStreamCount", lunex::Fn<&T::SetRecvMixStreamCount>);
    L.AddFunction("__tostring", lunex::ToString);
#define KIV_ZAV_CONSTANT_LINE(Name, Value) KIV_ZAV_WRAP_CONSTANT(T, Name);
    // Expands to one registration per constant in the header's list, with the name as the only
    // input; the list's value is not used here, since the static field holds the current one.
    KIV_ZAV_CONTEXT_CONSTANTS(KIV_ZAV_CONSTANT_LINE)
#undef KIV_ZAV_CONSTANT_LINE
#define KIV_ZAV_EVENT_LINE(Type, Name) KIV_ZAV_WRAP_INTERFACE_EVENT(T, QuorrelMobileGaming::Type, Name);
    KIV_ZAV_CONTEXT_EVENTS(KIV_ZAV_EVENT_LINE)
#undef KIV_ZAV_EVENT_LINE
    L.CloseClass();
}

void QuorrelMobileGaming_ZavContextWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavContext;
    L.OpenClass(T::StaticType(), &QuorrelMobileGaming::IQMGContext::StaticType());
    L.AddFunction("GetInstance", lunex::Fn<&T::GetInstance>);
    L.AddFunction("Poll", lunex::Fn<&T::Poll>);
    L.AddFunction("Pause", lunex::Fn<&T::Pause>);
    L.AddFunction("Resume", lunex::Fn<&T::Resume>);
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("Uninit", lunex::Fn<&T::Uninit>);
    L.AddFunction("GetSDKVersion", lunex::Fn<&T::GetSDKVersion>);
    L.AddFunction("SetAppVersion", lunex::Fn<&T::SetAppVersion>);
    L.AddFunction("SetLogLevel", lunex::Fn<&T::SetLogLevel>);
    L.AddFunction("SetLogPath", lunex::Fn<&T::SetLogPath>);
    L.AddFunction("SetRecvMixStreamCount", lunex::Fn<&T::SetRecvMixStreamCount>);
    L.AddFunction("SetTestEnv", lunex::Fn<&T::SetTestEnv>);
    L.AddFunction("IsRoomEntered", lunex::Fn<&T::IsRoomEntered>);
    L.AddFunction("EnterRoom", lunex::Fn<&T::EnterRoom>);
    L.AddFunction("EnterTeamRoom", lunex::Fn<&T::EnterTeamRoom>);
    L.AddFunction("ExitRoom", lunex::Fn<&T::ExitRoom>);
    L.AddFunction("GetRoom", lunex::Fn<&T::GetRoom>);
    L.AddFunction("SetAdvanceParams", lunex::Fn<&T::SetAdvanceParams>);
    // The Inner getters return the concrete ZavRoom and control types, where GetRoom and its
    // siblings return the interfaces.
    L.AddFunction("GetRoomInner", lunex::Fn<&T::GetRoomInner>);
    L.AddFunction("GetAudioCtrl", lunex::Fn<&T::GetAudioCtrl>);
    L.AddFunction("GetAudioCtrlInner", lunex::Fn<&T::GetAudioCtrlInner>);
    L.AddFunction("GetAudioEffectCtrl", lunex::Fn<&T::GetAudioEffectCtrl>);
    L.AddFunction("GetAudioEffectCtrlInner", lunex::Fn<&T::GetAudioEffectCtrlInner>);
    L.AddFunction("GetPttCtrl", lunex::Fn<&T::GetPttCtrl>);
    L.AddFunction("__tostring", lunex::ToString);
    // Bound to the data member itself, so a script's write changes the stored user id alone and
    // makes no library call.
    L.AddVariable("mOpenID", lunex::Getter<&T::mOpenID>, lunex::Setter<&T::mOpenID>);
// The concrete class has its own macro because its events are real data members; the interface
// declares only virtual slots for them.
#define KIV_ZAV_EVENT_LINE(Type, Name) KIV_ZAV_WRAP_EVENT(T, QuorrelMobileGaming::Type, Name);
    KIV_ZAV_CONTEXT_EVENTS(KIV_ZAV_EVENT_LINE)
#undef KIV_ZAV_EVENT_LINE
    L.CloseClass();
}
