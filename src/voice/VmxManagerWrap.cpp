/*
 * Exposes VmxManager to scripts: Register opens its class on top of its single-instance base, adds
 * the methods, the fields and the constants, then closes it. The script function fields and
 * constants are generated from the lists in the manager's header, so an entry added there appears
 * here by itself, while a new method needs its own line. The second Register covers the base class
 * through a shared template.
 */
#include "voice/VmxManagerWrap.h"

#include "audio/SingletonBaseWrap.h"
#include "lunex/Wrap.h"
#include "voice/VmxManager.h"

// Every call that fits no signature is "invalid arguments to method: VmxManager.<name>".
#define KIV_VMX_FN(Name) L.AddFunction(#Name, lunex::CheckedOverloads<T, #Name, &T::Name>)

void VmxManagerWrap::Register(lunex::LuaState& L) {
    using T = VmxManager;
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    KIV_VMX_FN(SDKInitVmx);
    KIV_VMX_FN(SDKUninitVmx);
    KIV_VMX_FN(ApplyPTTAuthbuffer);
    KIV_VMX_FN(GenAuthBuffer);
    KIV_VMX_FN(IsRoomEntered);
    KIV_VMX_FN(EnterRoom);
    KIV_VMX_FN(ExitRoom);
    KIV_VMX_FN(ChangeRoomtype);
    KIV_VMX_FN(GetRoomType);
    KIV_VMX_FN(EnableMic);
    KIV_VMX_FN(EnableSpeaker);
    KIV_VMX_FN(GetMicState);
    KIV_VMX_FN(GetSpeakerState);
    KIV_VMX_FN(SetVoiceType);
    KIV_VMX_FN(SetMicVolume);
    KIV_VMX_FN(SetSpeakerVolume);
    KIV_VMX_FN(GetMicVolume);
    KIV_VMX_FN(GetMicLevel);
    KIV_VMX_FN(GetSpeakerVolume);
    KIV_VMX_FN(ForbidMemberVoice);
    KIV_VMX_FN(SetMaxMessageLength);
    KIV_VMX_FN(StartRecord);
    KIV_VMX_FN(GetRecordingLevel);
    KIV_VMX_FN(StopRecord);
    KIV_VMX_FN(CancelRecord);
    KIV_VMX_FN(StartRecordingWithStreamingRecognition);
    KIV_VMX_FN(PlayRecordedFile);
    KIV_VMX_FN(DownloadRecordedFile);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
// Getter and setter together let scripts both read a function field and assign it.
#define KIV_VMX_CALLBACK_LINE(Name) L.AddVariable(#Name, lunex::Getter<&T::Name>, lunex::Setter<&T::Name>);
    KIV_VMX_MANAGER_CALLBACKS(KIV_VMX_CALLBACK_LINE)
#undef KIV_VMX_CALLBACK_LINE
    L.AddVariable("language", lunex::Getter<&T::language>, lunex::Setter<&T::language>);
// The value is read from the class member, not from the list, so ERROR_CODE_RECORD_TOO_SHORT is
// registered as whatever VmxManager holds, here 4103.
#define KIV_VMX_CONSTANT_LINE(Name, Value) L.AddConstant(#Name, T::Name);
    KIV_VMX_MANAGER_CONSTANTS(KIV_VMX_CONSTANT_LINE)
#undef KIV_VMX_CONSTANT_LINE
    L.CloseClass();
}

#undef KIV_VMX_FN

void Framework_SingletonScenelet_VmxManagerWrap::Register(lunex::LuaState& L) {
    Framework::SingletonSceneletBase<VmxManager>::Register(L);
}
