// Voice messages as the context hands them out: recording, upload, download, playback and
// speech-to-text through the library's message object, with one event per kind of completion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Type.h"
#include "voice/ZavCallbacks.h"

namespace QuorrelMobileGaming {

#define KIV_ZAV_PTT_EVENTS(X)                                        \
    X(ZavRecordFileCompleteCallback, OnRecordFileComplete)           \
    X(ZavUploadFileCompleteCallback, OnUploadFileComplete)           \
    X(ZavDownloadFileCompleteCallback, OnDownloadFileComplete)       \
    X(ZavPlayFileCompleteCallback, OnPlayFileComplete)               \
    X(ZavSpeechToTextCallback, OnSpeechToTextComplete)               \
    X(ZavStreamingRecognitionCallback, OnStreamingSpeechComplete)

class IQMGPTT : public engine::Typed {
    KIV_TYPE(IQMGPTT, engine::Typed, "QuorrelMobileGaming.IQMGPTT")

    // The class's one-time initialisation: creates the context (which starts the SDK's Java part
    // first). Runs on the first touch of the class: GetInstance or the making of a ZavPTT.
    static void EnsureInitialised();
    // The context's message object; creates the context first.
    static std::shared_ptr<IQMGPTT> GetInstance();

    KIV_ZAV_PTT_EVENTS(KIV_ZAV_EVENT_SLOTS)
    virtual std::int32_t ApplyPTTAuthbuffer(const std::vector<std::uint8_t>& authBuffer) = 0;
    virtual std::int32_t SetMaxMessageLength(std::int32_t msTime) = 0;
    virtual std::int32_t StartRecording(const std::string& filePath) = 0;
    virtual std::int32_t GetRecordingLevel() = 0;
    virtual std::int32_t StopRecording() = 0;
    virtual std::int32_t CancelRecording() = 0;
    virtual std::int32_t UploadRecordedFile(const std::string& filePath) = 0;
    virtual std::int32_t DownloadRecordedFile(const std::string& fileID, const std::string& downloadFilePath) = 0;
    virtual std::int32_t PlayRecordedFile(const std::string& filePath) = 0;
    virtual std::int32_t GetPlayingLevel() = 0;
    virtual std::int32_t StopPlayFile() = 0;
    virtual std::int32_t SpeechToText(const std::string& fileID) = 0;
    virtual std::int32_t SpeechToText(const std::string& fileID, const std::string& language) = 0;
    virtual std::int32_t GetFileSize(const std::string& filePath) = 0;
    virtual std::int32_t GetVoiceFileDuration(const std::string& filePath) = 0;
    virtual std::int32_t StartRecordingWithStreamingRecognition(const std::string& filePath,
                                                                const std::string& language) = 0;
};

class ZavPTT final : public IQMGPTT {
    KIV_TYPE(ZavPTT, IQMGPTT, "QuorrelMobileGaming.ZavPTT")

    // With the library's message handle. Scripts may make more than the one instance, but the
    // library's completions raise only the events of the one GetInstance hands out.
    ZavPTT();

    ZavRecordFileCompleteCallback OnRecordFileComplete;
    ZavUploadFileCompleteCallback OnUploadFileComplete;
    ZavDownloadFileCompleteCallback OnDownloadFileComplete;
    ZavPlayFileCompleteCallback OnPlayFileComplete;
    ZavSpeechToTextCallback OnSpeechToTextComplete;
    // (code, fileid, filepath, result): the library gives the path first, the event the id first.
    ZavStreamingRecognitionCallback OnStreamingSpeechComplete;

    // The one instance, made on first use with the library's message handle.
    static std::shared_ptr<ZavPTT> GetInstance();

    KIV_ZAV_PTT_EVENTS(KIV_ZAV_EVENT_OPS)
    std::int32_t SetAppInfo(const std::string& appID, const std::string& openID);
    std::int32_t ApplyPTTAuthbuffer(const std::vector<std::uint8_t>& authBuffer) override;
    std::int32_t SetMaxMessageLength(std::int32_t msTime) override;
    std::int32_t StartRecording(const std::string& filePath) override;
    std::int32_t GetRecordingLevel() override;
    std::int32_t StopRecording() override;
    std::int32_t CancelRecording() override;
    std::int32_t UploadRecordedFile(const std::string& filePath) override;
    std::int32_t DownloadRecordedFile(const std::string& fileID, const std::string& downloadFilePath) override;
    std::int32_t PlayRecordedFile(const std::string& filePath) override;
    std::int32_t GetPlayingLevel() override;
    std::int32_t StopPlayFile() override;
    // Language and translation language both "cmn-Hans-CN".
    std::int32_t SpeechToText(const std::string& fileID) override;
    // `language` as both the language and the translation language.
    std::int32_t SpeechToText(const std::string& fileID, const std::string& language) override;
    std::int32_t GetFileSize(const std::string& filePath) override;
    std::int32_t GetVoiceFileDuration(const std::string& filePath) override;
    std::int32_t StartRecordingWithStreamingRecognition(const std::string& filePath,
                                                        const std::string& language) override;

    void* NativeHandle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

}  // namespace QuorrelMobileGaming
