// The voice-chat manager for scripts: starts the voice SDK for a user, enters and leaves rooms,
// switches the microphone and the speaker, sets volumes and voice effects, mutes members, and
// chains voice messages (record, upload, speech-to-text) and streaming recognition. Every call
// goes to the SDK objects that IQMGContext::GetInstance() hands out; the manager keeps no SDK state
// of its own, and never the room key or an authentication buffer.
//
// The SDK's events reach the script functions in the manager's fields, each called only while it
// holds a live function. The library delivers them from inside ZavSDK_Poll, which the manager
// calls once a frame; focus gained resumes the SDK's audio and focus lost pauses it.
//
// A single-instance component that start-up adds; it subscribes to the SDK's events when it
// starts and, when destroyed, lets go of the instance, unsubscribes, then leaves a room it is in
// (so no script hears of that exit). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "lunex/LuaRef.h"
#include "lunex/Stack.h"
#include "voice/ZavCallbacks.h"

// The constants that scripts read: X(name, value).
#define KIV_VMX_MANAGER_CONSTANTS(X)          \
    X(IQMG_ROOM_TYPE_FLUENCY, 1)              \
    X(IQMG_ROOM_TYPE_STANDARD, 2)             \
    X(IQMG_ROOM_TYPE_HIGHQUALITY, 3)          \
    X(EVENT_ID_ENDPOINT_ENTER, 1)             \
    X(EVENT_ID_ENDPOINT_EXIT, 2)              \
    X(EVENT_ID_ENDPOINT_HAS_AUDIO, 5)         \
    X(EVENT_ID_ENDPOINT_NO_AUDIO, 6)          \
    X(RECORD_PROCESS_RECORDING, 1)            \
    X(RECORD_PROCESS_UPLOAD_FILE, 2)          \
    X(RECORD_PROCESS_CONVERT_TEXT, 3)         \
    X(STREAM_PROCESS_START_RECORD_FAIL, 1)    \
    X(STREAM_PROCESS_START_RECORD_SUCC, 2)    \
    X(STREAM_PROCESS_START_UPLOAD_SUCC, 3)    \
    X(STREAM_PROCESS_START_CONVERT_SUCC, 4)   \
    X(ERROR_CODE_RECORD_TOO_SHORT, 4103)

// The script function fields.
#define KIV_VMX_MANAGER_CALLBACKS(X) \
    X(onEnterRoomCompleteCall)       \
    X(onExitRoomCompleteCall)        \
    X(onChangeRoomtypeCall)          \
    X(onEndPointUpdateInfoCall)      \
    X(onRoomDisconnectCall)          \
    X(onRecordSpeechToTextCall)      \
    X(onStreamingRecognitionCall)    \
    X(onPlayFileCompleteCall)        \
    X(onDownloadFileCompleteCall)

class VmxManager : public Framework::SingletonScenelet<VmxManager> {
    KIV_TYPE(VmxManager, Framework::SingletonScenelet<VmxManager>, "VmxManager")

#define KIV_VMX_MANAGER_CONSTANT(Name, Value) static constexpr std::int32_t Name = Value;
    KIV_VMX_MANAGER_CONSTANTS(KIV_VMX_MANAGER_CONSTANT)
#undef KIV_VMX_MANAGER_CONSTANT
    static constexpr std::int32_t MAX_MIC_VOLUME = 200;
    static constexpr std::int32_t MAX_SPEAKER_VOLUME = 200;

    // The voice-message file under the persistent data folder, and the streaming one under the
    // local resource root's "Temp/": one file each, which every recording replaces.
    static constexpr const char* kRecordFileName = "vmxAudio";

#define KIV_VMX_MANAGER_CALLBACK(Name) lunex::LuaFunctionPtr Name;
    KIV_VMX_MANAGER_CALLBACKS(KIV_VMX_MANAGER_CALLBACK)
#undef KIV_VMX_MANAGER_CALLBACK
    // The speech-recognition language.
    std::string language = "cmn-Hans-CN";

    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

    // --- The SDK and rooms ---
    bool SDKInitVmx(const std::string& appId, const std::string& openId);
    bool SDKUninitVmx();
    // appId as a decimal int32, 0 when it is not one.
    std::vector<std::uint8_t> GenAuthBuffer(const std::string& appId, const std::string& roomId,
                                            const std::string& openId, const std::string& key);
    // −1 at once, without an SDK call, when appId is not a decimal int32; otherwise the SDK's
    // answer to the request (0: accepted; the outcome follows in onEnterRoomCompleteCall).
    std::int32_t EnterRoom(const std::string& appId, const std::string& roomId, const std::string& openId,
                           std::int32_t roomType, const std::string& key);
    void ExitRoom();
    bool IsRoomEntered();
    void ChangeRoomtype(std::int32_t roomType);
    std::int32_t GetRoomType();

    // --- Devices, volumes and voices ---
    void EnableMic(bool enable);
    void EnableSpeaker(bool enable);
    std::int32_t GetMicState();
    std::int32_t GetSpeakerState();
    // Ratios 0..1 (clamped; not a number counts as 0) become 0..200, truncated.
    void SetMicVolume(float ratio);
    void SetSpeakerVolume(float ratio);
    float GetMicVolume();
    float GetSpeakerVolume();
    std::int32_t GetMicLevel();
    std::int32_t SetVoiceType(std::int32_t voiceType);
    // Adds the member to the audio black list (forbid) or takes it off; the SDK's answer.
    std::int32_t ForbidMemberVoice(const std::string& openId, bool forbid);

    // --- Voice messages ---
    void ApplyPTTAuthbuffer(const std::vector<std::uint8_t>& authBuffer);
    // 0 or less is logged as an error and becomes 60000.
    void SetMaxMessageLength(std::int32_t msTime);
    // Records a message; its end (StopRecord) uploads it and asks for its text. Every step reports
    // to onRecordSpeechToTextCall(ok, stage, code, text): a failure once, with its stage and code
    // (−1 when the recording did not start), or success once, with the text.
    void StartRecord();
    std::int32_t GetRecordingLevel();
    void StopRecord();
    void CancelRecord();
    // Records, uploads and recognises at once; reports to onStreamingRecognitionCall(ok, stage,
    // code, filepath, fileid, text).
    void StartRecordingWithStreamingRecognition();
    void PlayRecordedFile(const std::string& filePath);
    // Creates the file's folder when missing first.
    void DownloadRecordedFile(const std::string& fileId, const std::string& filePath);

    static std::string RecordPath();
    static std::string StreamingRecordPath();

private:
    void Subscribe();
    void Unsubscribe();
    // Adds the handlers to the SDK's events in the order of subscription, or removes them.
    void Wire(bool add);

    void OnEnterRoomComplete(std::int32_t status, std::string_view errInfo);
    void OnExitRoomComplete();
    void OnChangeRoomtype(std::int32_t status, std::string_view errInfo);
    void OnEndpointsUpdateInfo(std::int32_t eventID, std::int32_t count, const lunex::ArrayPtr<std::string>& openIdList);
    void OnRoomDisconnect(std::int32_t status, std::string_view errInfo);
    void OnRecordFileComplete(std::int32_t code, std::string_view recordPath);
    void OnUploadFileComplete(std::int32_t code, std::string_view filepath, std::string_view fileid);
    void OnSpeechToTextComplete(std::int32_t code, std::string_view fileid, std::string_view result);
    void OnStreamingSpeechComplete(std::int32_t code, std::string_view fileid, std::string_view filepath,
                                   std::string_view result);
    void OnPlayFileComplete(std::int32_t code, std::string_view filepath);
    void OnDownloadFileComplete(std::int32_t code, std::string_view filepath, std::string_view fileid);

    void ReportRecord(bool ok, std::int32_t stage, std::int32_t code, std::string_view text);

    // The handlers given to the SDK's events: made when the manager starts, and removed again by
    // these same values.
    bool subscribed_ = false;
    QuorrelMobileGaming::ZavEnterRoomComplete enterHandler_;
    QuorrelMobileGaming::ZavExitRoomComplete exitHandler_;
    QuorrelMobileGaming::ZavCallback roomtypeHandler_;
    QuorrelMobileGaming::ZavEndpointsUpdateInfo endpointsHandler_;
    QuorrelMobileGaming::ZavRoomDisconnect disconnectHandler_;
    QuorrelMobileGaming::ZavRecordFileCompleteCallback recordHandler_;
    QuorrelMobileGaming::ZavUploadFileCompleteCallback uploadHandler_;
    QuorrelMobileGaming::ZavSpeechToTextCallback textHandler_;
    QuorrelMobileGaming::ZavStreamingRecognitionCallback streamingHandler_;
    QuorrelMobileGaming::ZavPlayFileCompleteCallback playHandler_;
    QuorrelMobileGaming::ZavDownloadFileCompleteCallback downloadHandler_;
};
