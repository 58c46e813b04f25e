// The stand-in's voice-message entries. They check their handle, record their arguments and answer
// 0 (or what a test set). Recording and playback move with the library's clock (PttMedia.cpp);
// upload, download and recognition do not happen here, so they queue no completion.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "sdk/vmxsdk/StandIn.h"

using namespace vmx;

namespace {

using Lock = std::lock_guard<std::mutex>;

// The voice-message codes the stand-in answers.
constexpr int32_t kRecordParamNull = 4097;
constexpr int32_t kRecordNotRecording = 4099;
constexpr int32_t kRecordNoMicPermission = 4102;
// Reaches the caller through the completion callback; StopRecording itself returns kOk for a
// recording that is too short.
constexpr int32_t kRecordTooShort = 4103;
constexpr int32_t kUploadParamNull = 8193;
constexpr int32_t kDownloadParamNull = 12289;
constexpr int32_t kTextParamNull = 32769;
constexpr int32_t kPlayerParamNull = 20483;
constexpr int32_t kPlayerOpenFile = 20484;

// The common shape: record, the test's answer, the handle check, then the entry's own recording.
template <class... A>
int32_t Answer(const char* entry, void* h, const A&... args) {
    // The caller holds the mutex, as nothing is locked here.
    Record(entry, Handle{h}, args...);
    // An override is returned before the handle is compared, so kOk from here can also mean a
    // test's 0 on a foreign handle. Callers therefore look at Override or the handle once more
    // before they touch the state.
    if (auto r = Override(entry)) return *r;
    return h == PttHandle() ? kOk : kInvalidArgument;
}

// Starts a recording that reports through `done`, or a streaming one through `stream`.
int32_t BeginRecording(const char* filePath, ZavRecordFileCompleteCallbackFn done,
                       ZavStreamingRecognitionCallbackFn stream, std::string language) {
    // One of the two callbacks is enough, and FinishRecording later picks the path by whether
    // stream is null.
    if (Empty(filePath) || (done == nullptr && stream == nullptr)) return kRecordParamNull;
    if (!S().micAllowed) return kRecordNoMicPermission;
    // Brings the running recording up to date first: one that has reached the maximum length by
    // now is finished here, and would otherwise make the next check refuse the new one.
    AdvanceMedia();
    if (S().recording) return kHasInTheState;
    // Starts with no samples and the current time. Nothing is captured until a later AdvanceMedia
    // works out how much is due since that time.
    S().recording = Take{filePath, done, NowMs(), {}, 0, stream, std::move(language)};
    return kOk;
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
    // The handle is compared again because an overridden kOk may come with a foreign one, which
    // must not change the stored ids.
    if (r == kOk && avptt == PttHandle()) {
        S().recorded["pttAppId"] = Copy(appid);
        S().recorded["pttOpenId"] = Copy(openid);
    }
    return r;
}

int32_t ZavSDK_PTT_SetMaxMessageLength(void* avptt, int32_t msTime) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_SetMaxMessageLength", avptt, msTime);
    if (r == kOk && avptt == PttHandle()) {
        S().recorded["maxMessageLength"] = std::to_string(msTime);
        // Zero or a negative value is recorded but leaves the earlier limit in force. AdvanceMedia
        // reads the limit on each pass, so a change also applies to a recording in progress.
        if (msTime > 0) S().maxMessageMs = msTime;
    }
    return r;
}

int32_t ZavSDK_PTT_StartRecording(void* avptt, const char* filePath, ZavRecordFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_StartRecording", avptt, filePath, callback);
    // An override of 0 returns success here without starting a recording.
    if (r != kOk || Override("ZavSDK_PTT_StartRecording")) return r;
    return BeginRecording(filePath, callback, nullptr, "");
}

int32_t ZavSDK_PTT_GetRecordingLevel(void* avptt) {
    Lock lock(Mutex());
    Record("ZavSDK_PTT_GetRecordingLevel", Handle{avptt});
    if (auto r = Override("ZavSDK_PTT_GetRecordingLevel")) return *r;
    // Advancing first makes the level belong to the present moment; a recording that just hit its
    // limit is finished by it, and the answer is then 0.
    AdvanceMedia();
    return S().recording ? S().recordingLevel : 0;
}

int32_t ZavSDK_PTT_StopRecording(void* avptt) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_StopRecording", avptt);
    if (r != kOk || Override("ZavSDK_PTT_StopRecording")) return r;
    AdvanceMedia();
    // Checked after advancing, because that step may itself have finished the recording at its
    // maximum length. The stop then answers kRecordNotRecording although a completion for it has
    // been arranged.
    if (!S().recording) return kRecordNotRecording;
    // The length comes from the samples captured, not the clock: half of kSampleRate samples make
    // 500 ms. The 64-bit product avoids overflow for long recordings, and the division drops a
    // fraction of a millisecond.
    const auto ms = static_cast<std::int64_t>(S().recording->pcm.size()) * 1000 / kSampleRate;
    // The length is judged only through the callback; a recording of exactly the minimum passes.
    FinishRecording(ms < S().minMessageMs ? kRecordTooShort : kOk);
    return kOk;
}

int32_t ZavSDK_PTT_CancelRecording(void* avptt) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_CancelRecording", avptt);
    if (r != kOk || Override("ZavSDK_PTT_CancelRecording")) return r;
    // Bypasses FinishRecording, so no file is written and no callback is queued, and succeeds even
    // when nothing is being recorded. The clock is not advanced first, so samples due since the
    // last pass are dropped as well.
    S().recording.reset();
    S().recordingLevel = 0;
    return kOk;
}

int32_t ZavSDK_PTT_ApplyPTTAuthbuffer(void* avptt, const uint8_t* authBuffer, int32_t authBufferLen) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_ApplyPTTAuthbuffer", avptt, Bytes{authBuffer, authBufferLen}, authBufferLen);
    // Override is not asked again here: a test's 0 with the right handle still goes on to check
    // and store the buffer.
    if (r != kOk || avptt != PttHandle()) return r;
    if (authBuffer == nullptr || authBufferLen <= 0) return kInvalidArgument;
    S().recorded["pttAuthLength"] = std::to_string(authBufferLen);
    // Replaces an earlier buffer with a copy, so the caller may free its own afterwards.
    S().pttAuth.assign(authBuffer, authBuffer + authBufferLen);
    return kOk;
}

int32_t ZavSDK_PTT_UploadRecordedFile(void* avptt, const char* filePath, ZavUploadFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_UploadRecordedFile", avptt, filePath, callback);
    if (r != kOk || Override("ZavSDK_PTT_UploadRecordedFile")) return r;
    if (Empty(filePath) || callback == nullptr) return kUploadParamNull;
    // The job has two stages: it does the upload with the service, then returns a function that
    // delivers the result. Path and id are owned by the closures, since the caller's pointers may
    // be gone by then, and the returned function keeps no reference to the service.
    Transfer([path = std::string(filePath), callback](const Service& service) {
        auto [code, id] = Upload(service, path);
        return std::function<void()>(
            [callback, path, id = std::move(id), code = code] { callback(code, path.c_str(), id.c_str()); });
    });
    return kOk;
}

int32_t ZavSDK_PTT_DownloadRecordedFile(void* avptt, const char* fileID, const char* filePath,
                                        ZavDownloadFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_DownloadRecordedFile", avptt, fileID, filePath, callback);
    if (r != kOk || Override("ZavSDK_PTT_DownloadRecordedFile")) return r;
    if (Empty(fileID) || Empty(filePath) || callback == nullptr) return kDownloadParamNull;
    Transfer([id = std::string(fileID), path = std::string(filePath), callback](const Service& service) {
        const int32_t code = Download(service, id, path);
        // The callback receives the path before the id, the reverse of this entry's own parameter
        // order.
        return std::function<void()>([callback, path, id, code] { callback(code, path.c_str(), id.c_str()); });
    });
    return kOk;
}

int32_t ZavSDK_PTT_StartPlayFile(void* avptt, const char* filePath, ZavPlayFileCompleteCallbackFn callback) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_StartPlayFile", avptt, filePath, callback);
    if (r != kOk || Override("ZavSDK_PTT_StartPlayFile")) return r;
    if (Empty(filePath) || callback == nullptr) return kPlayerParamNull;
    // The file is read before the current playback is touched, so an unreadable file leaves that
    // playback running.
    auto pcm = ReadVoiceFile(filePath);
    if (!pcm) return kPlayerOpenFile;
    // Lets a playback that has already reached its end by the clock queue its completion before it
    // is replaced; only one cut short goes unreported.
    AdvanceMedia();
    // A new playback replaces the one in progress, which then reports nothing.
    S().playing = Take{filePath, callback, NowMs(), std::move(*pcm), 0, nullptr, ""};
    return kOk;
}

int32_t ZavSDK_PTT_GetPlayingLevel(void* avptt) {
    Lock lock(Mutex());
    Record("ZavSDK_PTT_GetPlayingLevel", Handle{avptt});
    if (auto r = Override("ZavSDK_PTT_GetPlayingLevel")) return *r;
    AdvanceMedia();
    return S().playing ? S().playingLevel : 0;
}

int32_t ZavSDK_PTT_StopPlayFile(void* avptt) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_StopPlayFile", avptt);
    if (r != kOk || Override("ZavSDK_PTT_StopPlayFile")) return r;
    // Samples due up to now still reach the sink, and a playback that has run to its end queues
    // its completion. One stopped midway is dropped without a callback.
    AdvanceMedia();
    S().playing.reset();
    S().playingLevel = 0;
    return kOk;
}

int32_t ZavSDK_PTT_GetFileSize(void* avptt, const char* filePath) {
    Lock lock(Mutex());
    Record("ZavSDK_PTT_GetFileSize", Handle{avptt}, filePath);
    if (auto r = Override("ZavSDK_PTT_GetFileSize")) return *r;
    std::error_code ec;
    // The error_code overload reports a missing file through ec instead of throwing, and the
    // result is then 0. The handle is recorded but not checked.
    const auto size = Empty(filePath) ? 0 : std::filesystem::file_size(filePath, ec);
    // A size beyond the range is capped rather than wrapped: a 3 GiB file answers 2147483647.
    return ec ? 0 : static_cast<int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
}

int32_t ZavSDK_PTT_GetVoiceFileDuration(void* avptt, const char* filePath) {
    Lock lock(Mutex());
    Record("ZavSDK_PTT_GetVoiceFileDuration", Handle{avptt}, filePath);
    if (auto r = Override("ZavSDK_PTT_GetVoiceFileDuration")) return *r;
    // A missing or malformed file answers 0, the same as a valid one without samples. The header
    // does not count towards the duration.
    const auto pcm = Empty(filePath) ? std::nullopt : ReadVoiceFile(filePath);
    return pcm ? static_cast<int32_t>(static_cast<std::int64_t>(pcm->size()) * 1000 / kSampleRate) : 0;
}

int32_t ZavSDK_PTT_SpeechToText(void* avptt, const char* fileID, const char* language, const char* translateLanguage,
                                ZavSpeechToTextCallbackFn callback) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_SpeechToText", avptt, fileID, language, translateLanguage, callback);
    if (r != kOk || Override("ZavSDK_PTT_SpeechToText")) return r;
    if (Empty(fileID) || callback == nullptr) return kTextParamNull;
    // Only the file id and the callback are required; the language is copied for the job as it
    // came, and translateLanguage is only recorded.
    Transfer([id = std::string(fileID), lang = Copy(language), callback](const Service& service) {
        auto [code, text] = Recognise(service, id, lang);
        return std::function<void()>(
            [callback, id, text = std::move(text), code = code] { callback(code, id.c_str(), text.c_str()); });
    });
    return kOk;
}

int32_t ZavSDK_PTT_StartRecordingWithStreamingRecognition(void* avptt, const char* filePath, const char* language,
                                                          ZavStreamingRecognitionCallbackFn callback) {
    Lock lock(Mutex());
    const int32_t r = Answer("ZavSDK_PTT_StartRecordingWithStreamingRecognition", avptt, filePath, language, callback);
    if (r != kOk || Override("ZavSDK_PTT_StartRecordingWithStreamingRecognition")) return r;
    // Passing no file callback and a stream callback makes FinishRecording send a successful
    // recording on to recognition instead of reporting it directly.
    return BeginRecording(filePath, nullptr, callback, Copy(language));
}

}  // extern "C"
