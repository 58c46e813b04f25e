// The stand-in's voice-message entries. They check their handle, record their arguments and answer
// 0 (or what a test set); recording, upload, download, playback and recognition do not happen here,
// so no completion is queued.
#include <string>

#include "sdk/vmxsdk/StandIn.h"

using namespace vmx;

namespace {

using Lock = std::lock_guard<std::mutex>;

// The common shape: record, the test's answer, the handle check, then the entry's own recording.
template <class... A>
int32_t Answer(const char* entry, void* h, const A&... args) {
    Record(entry, Handle{h}, args...);
    if (auto r = Override(entry)) return *r;
    return h == PttHandle() ? kOk : kInvalidArgument;
}

// The entries that report a value (levels, sizes, durations): 0 unless a test set one.
template <class... A>
int32_t Value(const char* entry, void* h, const A&... args) {
    Lock lock(Mutex());
    Record(entry, Handle{h}, args...);
    return Override(entry).value_or(0);
}

}  // namespace

extern "C" {

void* ZavSDK_PTT_GetInstance(void) {
    Lock lock(Mutex());
    Record("ZavSDK_PTT_GetInstance");
    return PttHandle();
}

int32_t ZavSDK_PTT_SetAppInfo(void* avptt, const char* appid, const char* openid) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_SetAppInfo", avptt, appid, openid);
    if (r == kOk && avptt == PttHandle()) {
        S().recorded["pttAppId"] = Copy(appid);
        S().recorded["pttOpenId"] = Copy(openid);
    }
    return r;
}

int32_t ZavSDK_PTT_SetMaxMessageLength(void* avptt, int32_t msTime) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_SetMaxMessageLength", avptt, msTime);
    if (r == kOk && avptt == PttHandle()) S().recorded["maxMessageLength"] = std::to_string(msTime);
    return r;
}

int32_t ZavSDK_PTT_StartRecording(void* avptt, const char* filePath, ZavRecordFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_StartRecording", avptt, filePath, callback);
}

int32_t ZavSDK_PTT_GetRecordingLevel(void* avptt) { return Value("ZavSDK_PTT_GetRecordingLevel", avptt); }

int32_t ZavSDK_PTT_StopRecording(void* avptt) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_StopRecording", avptt);
}

int32_t ZavSDK_PTT_CancelRecording(void* avptt) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_CancelRecording", avptt);
}

int32_t ZavSDK_PTT_ApplyPTTAuthbuffer(void* avptt, const uint8_t* authBuffer, int32_t authBufferLen) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_ApplyPTTAuthbuffer", avptt, Bytes{authBuffer, authBufferLen}, authBufferLen);
    if (r != kOk || avptt != PttHandle()) return r;
    if (authBuffer == nullptr || authBufferLen <= 0) return kInvalidArgument;
    S().recorded["pttAuthLength"] = std::to_string(authBufferLen);
    return kOk;
}

int32_t ZavSDK_PTT_UploadRecordedFile(void* avptt, const char* filePath, ZavUploadFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_UploadRecordedFile", avptt, filePath, callback);
}

int32_t ZavSDK_PTT_DownloadRecordedFile(void* avptt, const char* fileID, const char* filePath,
                                        ZavDownloadFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_DownloadRecordedFile", avptt, fileID, filePath, callback);
}

int32_t ZavSDK_PTT_StartPlayFile(void* avptt, const char* filePath, ZavPlayFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_StartPlayFile", avptt, filePath, callback);
}

int32_t ZavSDK_PTT_GetPlayingLevel(void* avptt) { return Value("ZavSDK_PTT_GetPlayingLevel", avptt); }

int32_t ZavSDK_PTT_StopPlayFile(void* avptt) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_StopPlayFile", avptt);
}

int32_t ZavSDK_PTT_GetFileSize(void* avptt, const char* filePath) {
    return Value("ZavSDK_PTT_GetFileSize", avptt, filePath);
}

int32_t ZavSDK_PTT_GetVoiceFileDuration(void* avptt, const char* filePath) {
    return Value("ZavSDK_PTT_GetVoiceFileDuration", avptt, filePath);
}

int32_t ZavSDK_PTT_SpeechToText(void* avptt, const char* fileID, const char* language, const char* translateLanguage,
                                ZavSpeechToTextCallbackFn callback) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_SpeechToText", avptt, fileID, language, translateLanguage, callback);
}

int32_t ZavSDK_PTT_StartRecordingWithStreamingRecognition(void* avptt, const char* filePath, const char* language,
                                                          ZavStreamingRecognitionCallbackFn callback) {
    Lock lock(Mutex());
    return Answer("ZavSDK_PTT_StartRecordingWithStreamingRecognition", avptt, filePath, language, callback);
}

}  // extern "C"
