/*
 * Publishes the voice-message interface and its class to Lua scripts. Both registrations run the
 * same template, so the shared operations carry the same script names, and each then adds its
 * events from the one KIV_ZAV_PTT_EVENTS list. An event added to that list is registered for both
 * classes without an edit here, while a new operation has to be added by hand.
 */
#include "voice/ZavPTTWrap.h"

#include "voice/ZavPTT.h"
#include "voice/ZavWrapSupport.h"

namespace {

// SpeechToText is overloaded, so &T::SpeechToText alone names no single function to use as a
// template argument; these two give each form a name of its own for Overloads.
template <class T>
std::int32_t SpeechToText1(T& self, const std::string& fileID) {
    return self.SpeechToText(fileID);
}
template <class T>
std::int32_t SpeechToText2(T& self, const std::string& fileID, const std::string& language) {
    return self.SpeechToText(fileID, language);
}

// The operations that both classes show, on the class T.
template <class T>
void AddPttOperations(lunex::LuaState& L) {
    L.AddFunction("GetInstance", lunex::Fn<&T::GetInstance>);
    L.AddFunction("ApplyPTTAuthbuffer", lunex::Fn<&T::ApplyPTTAuthbuffer>);
    L.AddFunction("SetMaxMessageLength", lunex::Fn<&T::SetMaxMessageLength>);
    L.AddFunction("StartRecording", lunex::Fn<&T::StartRecording>);
    L.AddFunction("GetRecordingLevel", lunex::Fn<&T::GetRecordingLevel>);
    L.AddFunction("StopRecording", lunex::Fn<&T::StopRecording>);
    L.AddFunction("CancelRecording", lunex::Fn<&T::CancelRecording>);
    L.AddFunction("UploadRecordedFile", lunex::Fn<&T::UploadRecordedFile>);
    L.AddFunction("DownloadRecordedFile", lunex::Fn<&T::DownloadRecordedFile>);
    L.AddFunction("PlayRecordedFile", lunex::Fn<&T::PlayRecordedFile>);
    L.AddFunction("GetPlayingLevel", lunex::Fn<&T::GetPlayingLevel>);
    L.AddFunction("StopPlayFile", lunex::Fn<&T::StopPlayFile>);
    L.AddFunction("GetFileSize", lunex::Fn<&T::GetFileSize>);
    L.AddFunction("GetVoiceFileDuration", lunex::Fn<&T::GetVoiceFileDuration>);
    L.AddFunction("SpeechToText", lunex::Overloads<T, "SpeechToText", &SpeechToText1<T>, &SpeechToText2<T>>);
    L.AddFunction("StartRecordingWithStreamingRecognition", lunex::Fn<&T::StartRecordingWithStreamingRecognition>);
    L.AddFunction("__tostring", lunex::ToString);
}

}  // namespace

void QuorrelMobileGaming_IQMGPTTWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::IQMGPTT;
    namespace Q = QuorrelMobileGaming;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    AddPttOperations<T>(L);
// For OnPlayFileComplete this registers a setter that calls AddOnPlayFileComplete or
// RemoveOnPlayFileComplete, as the interface has no event field to address.
#define KIV_ZAV_EVENT_LINE(Type, Name) KIV_ZAV_WRAP_INTERFACE_EVENT(T, Q::Type, Name);
    KIV_ZAV_PTT_EVENTS(KIV_ZAV_EVENT_LINE)
#undef KIV_ZAV_EVENT_LINE
    L.CloseClass();
}

void QuorrelMobileGaming_ZavPTTWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavPTT;
    namespace Q = QuorrelMobileGaming;
    L.OpenClass(T::StaticType(), &Q::IQMGPTT::StaticType());
    AddPttOperations<T>(L);
    L.AddFunction("SetAppInfo", lunex::Fn<&T::SetAppInfo>);
    // The interface gets no New, because its pure virtual operations rule out instances.
    L.AddFunction("New", lunex::Ctor<T>);
// Here the event is a data member, so getter and setter address it directly.
#define KIV_ZAV_EVENT_LINE(Type, Name) KIV_ZAV_WRAP_EVENT(T, Q::Type, Name);
    KIV_ZAV_PTT_EVENTS(KIV_ZAV_EVENT_LINE)
#undef KIV_ZAV_EVENT_LINE
    L.CloseClass();
}
