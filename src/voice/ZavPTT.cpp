/*
 * Forwards voice-message calls to the library through a handle taken at construction, and turns
 * the library's completions back into events. A call that has a completion passes one of the free
 * functions below as a plain pointer, which carries no object, so the completion looks up the one
 * ZavPTT instance and raises the event there. The context has to exist before the handle is
 * requested, which the constructor sees to. Integer results are the library's own, returned
 * unchanged.
 */
#include "voice/ZavPTT.h"

#include "voice/VmxSdk.h"
#include "voice/ZavContext.h"

namespace QuorrelMobileGaming {

namespace {

using detail::Str;

constexpr const char* kDefaultLanguage = "cmn-Hans-CN";

// The library's completions, raised on the one instance. The library keeps plain function
// pointers, so these are the callbacks of every call for the rest of the run.
void OnRecord(std::int32_t code, const char* filepath) {
    // A recording started on an object that a script made itself still ends here: that object's
    // own subscribers hear nothing, and GetInstance makes the shared instance if nobody has asked
    // for it yet.
    detail::Raise(ZavPTT::GetInstance()->OnRecordFileComplete, "OnRecordFileComplete", code, Str(filepath));
}
void OnUpload(std::int32_t code, const char* filepath, const char* fileid) {
    detail::Raise(ZavPTT::GetInstance()->OnUploadFileComplete, "OnUploadFileComplete", code, Str(filepath), Str(fileid));
}
void OnDownload(std::int32_t code, const char* filepath, const char* fileid) {
    detail::Raise(ZavPTT::GetInstance()->OnDownloadFileComplete, "OnDownloadFileComplete", code, Str(filepath),
                  Str(fileid));
}
void OnPlay(std::int32_t code, const char* filepath) {
    detail::Raise(ZavPTT::GetInstance()->OnPlayFileComplete, "OnPlayFileComplete", code, Str(filepath));
}
void OnText(std::int32_t code, const char* fileid, const char* result) {
    detail::Raise(ZavPTT::GetInstance()->OnSpeechToTextComplete, "OnSpeechToTextComplete", code, Str(fileid),
                  Str(result));
}
void OnStreaming(std::int32_t code, const char* filepath, const char* fileid, const char* result) {
    // Path and id trade places here, unlike in the upload and download completions; both are
    // strings, so the compiler would not catch a wrong order.
    detail::Raise(ZavPTT::GetInstance()->OnStreamingSpeechComplete, "OnStreamingSpeechComplete", code, Str(fileid),
                  Str(filepath), Str(result));
}

}  // namespace

void IQMGPTT::EnsureInitialised() {
    static bool done = false;
    if (done) return;
    // Set before the context is made: if that work constructs a ZavPTT, the constructor calls this
    // function again and must find the flag set, or the two would recurse.
    done = true;
    // Only the context: asking it for the message object here would make that object while it is
    // being made.
    IQMGContext::GetInstance();
}

std::shared_ptr<IQMGPTT> IQMGPTT::GetInstance() {
    EnsureInitialised();
    return IQMGContext::GetInstance()->GetPttCtrl();
}

std::shared_ptr<ZavPTT> ZavPTT::GetInstance() {
    // The static local is built once, even when first calls race, and its shared_ptr keeps the
    // object alive until static destruction, so a completion finds it after callers have dropped
    // theirs.
    static const std::shared_ptr<ZavPTT> instance = std::make_shared<ZavPTT>();
    return instance;
}

ZavPTT::ZavPTT() {
    EnsureInitialised();
    handle_ = ZavSDK_PTT_GetInstance();
}

std::int32_t ZavPTT::SetAppInfo(const std::string& appID, const std::string& openID) {
    return ZavSDK_PTT_SetAppInfo(handle_, appID.c_str(), openID.c_str());
}

std::int32_t ZavPTT::ApplyPTTAuthbuffer(const std::vector<std::uint8_t>& authBuffer) {
    // An empty buffer goes through with length 0 and a data pointer that may be null.
    return ZavSDK_PTT_ApplyPTTAuthbuffer(handle_, authBuffer.data(), static_cast<std::int32_t>(authBuffer.size()));
}

std::int32_t ZavPTT::SetMaxMessageLength(std::int32_t msTime) { return ZavSDK_PTT_SetMaxMessageLength(handle_, msTime); }

std::int32_t ZavPTT::StartRecording(const std::string& filePath) {
    return ZavSDK_PTT_StartRecording(handle_, filePath.c_str(), &OnRecord);
}

std::int32_t ZavPTT::GetRecordingLevel() { return ZavSDK_PTT_GetRecordingLevel(handle_); }
std::int32_t ZavPTT::StopRecording() { return ZavSDK_PTT_StopRecording(handle_); }
std::int32_t ZavPTT::CancelRecording() { return ZavSDK_PTT_CancelRecording(handle_); }

std::int32_t ZavPTT::UploadRecordedFile(const std::string& filePath) {
    return ZavSDK_PTT_UploadRecordedFile(handle_, filePath.c_str(), &OnUpload);
}

std::int32_t ZavPTT::DownloadRecordedFile(const std::string& fileID, const std::string& downloadFilePath) {
    return ZavSDK_PTT_DownloadRecordedFile(handle_, fileID.c_str(), downloadFilePath.c_str(), &OnDownload);
}

std::int32_t ZavPTT::PlayRecordedFile(const std::string& filePath) {
    return ZavSDK_PTT_StartPlayFile(handle_, filePath.c_str(), &OnPlay);
}

std::int32_t ZavPTT::GetPlayingLevel() { return ZavSDK_PTT_GetPlayingLevel(handle_); }
std::int32_t ZavPTT::StopPlayFile() { return ZavSDK_PTT_StopPlayFile(handle_); }

// Goes through the two-argument overload, so OnText reports the result of this form as well.
std::int32_t ZavPTT::SpeechToText(const std::string& fileID) { return SpeechToText(fileID, kDefaultLanguage); }

std::int32_t ZavPTT::SpeechToText(const std::string& fileID, const std::string& language) {
    return ZavSDK_PTT_SpeechToText(handle_, fileID.c_str(), language.c_str(), language.c_str(), &OnText);
}

std::int32_t ZavPTT::GetFileSize(const std::string& filePath) { return ZavSDK_PTT_GetFileSize(handle_, filePath.c_str()); }

std::int32_t ZavPTT::GetVoiceFileDuration(const std::string& filePath) {
    return ZavSDK_PTT_GetVoiceFileDuration(handle_, filePath.c_str());
}

std::int32_t ZavPTT::StartRecordingWithStreamingRecognition(const std::string& filePath, const std::string& language) {
    return ZavSDK_PTT_StartRecordingWithStreamingRecognition(handle_, filePath.c_str(), language.c_str(), &OnStreaming);
}

}  // namespace QuorrelMobileGaming
