/*
 * Offers voice rooms and voice messages to scripts on top of the voice SDK. Requests go down
 * through the SDK context and its room, audio and message controllers; results come back as
 * events, which Subscribe ties to the On... methods and CallScript hands to script functions held
 * in fields. A recorded message runs as a chain, in which each completion event starts the next
 * step: record, upload, convert to text. Success and failure of that chain both end in
 * ReportRecord with the stage reached. Streaming recognition reports through a callback of its
 * own. Only the manager that is Instance() subscribes, and on destruction it unsubscribes before
 * it leaves the room.
 */
#include "voice/VmxManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "resources/FileUtils.h"
#include "voice/VmxSdk.h"
#include "voice/ZavContext.h"
#include "voice/ZavError.h"
#include "voice/ZavSDKInit.h"

namespace {

using Framework::CLogger;
namespace Q = QuorrelMobileGaming;

// In milliseconds, so one minute; SetMaxMessageLength falls back to it when given zero or a
// negative length.
constexpr std::int32_t kDefaultMaxMessageLength = 60000;

// Fetched anew for every call, so no context pointer is kept in the manager. Code that must not
// run without a context asks ZavContext::Existing() first, as OnDestroy does.
std::shared_ptr<Q::IQMGContext> Context() { return Q::IQMGContext::GetInstance(); }
std::shared_ptr<Q::IQMGPTT> Ptt() { return Context()->GetPttCtrl(); }

// A decimal int32 with an optional sign, surrounding white space allowed.
std::optional<std::int32_t> ParseAppId(std::string_view text) {
    // std::from_chars skips no white space, so both ends are trimmed by hand.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a minus but no plus, so one plus is taken off first: " +42 " gives
    // 42 and "-7" gives -7.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Empty text at this point was blank or a lone "+"; a plus still in front means there were
    // two.
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code catches text without digits and values beyond int32, such as 2147483648. The
    // end pointer catches leftovers: "12ab" parses as 12 but stops early, so it is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// 2 and 3 are kept; every other value is the fluent room.
Q::IQMGRoomType ConvertRoomType(std::int32_t roomType) {
    if (roomType == VmxManager::IQMG_ROOM_TYPE_STANDARD) return Q::IQMGRoomType::IQMG_ROOM_TYPE_STANDARD;
    if (roomType == VmxManager::IQMG_ROOM_TYPE_HIGHQUALITY) return Q::IQMGRoomType::IQMG_ROOM_TYPE_HIGHQUALITY;
    return Q::IQMGRoomType::IQMG_ROOM_TYPE_FLUENCY;
}

// Scales a ratio to the SDK's whole-number volume and cuts the fraction off. With a max of 200,
// 0.5 gives 100, 0.333 gives 66, 1.7 gives 200 and -0.3 gives 0.
std::int32_t VolumeFromRatio(float ratio, std::int32_t max) {
    // NaN would pass through std::clamp, since its comparisons are all false, and converting it to
    // an integer is undefined.
    if (std::isnan(ratio)) return 0;
    return static_cast<std::int32_t>(std::clamp(ratio, 0.0f, 1.0f) * static_cast<float>(max));
}

// The script function with these arguments, when the field holds a live one. The field may be
// replaced by the call itself, so the call runs on a copy.
template <class... A>
void CallScript(const lunex::LuaFunctionPtr& field, const A&... args) {
    const lunex::LuaFunctionPtr fn = field;
    // An event whose field is unset or whose function is dead is dropped silently. Whatever the
    // script returns is ignored.
    if (fn && fn->IsAlive()) fn->Invoke<void>(args...);
}

// Makes an owned copy of event text, for joining into log lines and for the SDK requests that the
// handlers send on.
std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

// --- Lifecycle --------------------------------------------------------------------------------

void VmxManager::Start() {
    // A second manager is refused when it wakes; it must not take the events of the first.
    if (Instance() == this) Subscribe();
}

// Polls whether or not a room is entered or the events are subscribed.
void VmxManager::Update() { ZavSDK_Poll(); }

void VmxManager::OnApplicationFocus(bool focused) {
    if (focused) {
        Context()->Resume();
    } else {
        Context()->Pause();
    }
}

void VmxManager::OnDestroy() {
    // Read before the base class runs, because afterwards Instance() may no longer name this
    // object.
    const bool wasInstance = Instance() == this;
    SingletonScenelet<VmxManager>::OnDestroy();
    // Only the manager in charge leaves the room, and only a context that exists can be in one.
    if (!wasInstance) return;
    // Comes before ExitRoom, so an exit event caused by the teardown no longer reaches the script.
    Unsubscribe();
    if (!Q::ZavContext::Existing()) return;
    std::shared_ptr<Q::IQMGContext> context = Context();
    if (context->IsRoomEntered()) context->ExitRoom();
}

// Builds the handlers and attaches them once; the flag makes a repeated call harmless, where a
// second round would deliver events twice.
void VmxManager::Subscribe() {
    if (subscribed_) return;
    subscribed_ = true;
    // The handlers reach the manager through a handle, so one raised after it is gone does nothing.
    const engine::Ref<VmxManager> self(this);
    // Turns a member function into a callable for any argument list, so events with different
    // signatures share one wrapper.
    const auto to = [self](auto method) {
        return [self, method](const auto&... args) {
            if (VmxManager* m = self.Get()) (m->*method)(args...);
        };
    };
    // The handlers are stored in fields because Wire needs the same ones again to remove them. All
    // must be set before Wire(true) hands them out.
    enterHandler_ = to(&VmxManager::OnEnterRoomComplete);
    exitHandler_ = to(&VmxManager::OnExitRoomComplete);
    roomtypeHandler_ = to(&VmxManager::OnChangeRoomtype);
    endpointsHandler_ = to(&VmxManager::OnEndpointsUpdateInfo);
    disconnectHandler_ = to(&VmxManager::OnRoomDisconnect);
    recordHandler_ = to(&VmxManager::OnRecordFileComplete);
    uploadHandler_ = to(&VmxManager::OnUploadFileComplete);
    textHandler_ = to(&VmxManager::OnSpeechToTextComplete);
    streamingHandler_ = to(&VmxManager::OnStreamingSpeechComplete);
    playHandler_ = to(&VmxManager::OnPlayFileComplete);
    downloadHandler_ = to(&VmxManager::OnDownloadFileComplete);

    Wire(true);
}

void VmxManager::Unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    Wire(false);
}

// Adds or removes all handlers from a single list, so the two directions can't drift apart. A new
// event needs its handler set in Subscribe and one line here.
void VmxManager::Wire(bool add) {
    std::shared_ptr<Q::IQMGContext> context = Context();
    // The room type event sits on the room and the message events on the message controller; the
    // others sit on the context. Removal works only if these getters return the same objects as
    // when the handlers were added.
    std::shared_ptr<Q::IQMGRoom> room = context->GetRoom();
    std::shared_ptr<Q::IQMGPTT> ptt = context->GetPttCtrl();
// Pastes Add or Remove in front of the event name: OnPlayFileComplete becomes
// AddOnPlayFileComplete or RemoveOnPlayFileComplete. Both must exist on the target, as both
// branches are compiled.
#define KIV_VMX_WIRE(target, Event, handler) add ? target->Add##Event(handler) : target->Remove##Event(handler)
    KIV_VMX_WIRE(context, OnEnterRoomCompleteEvent, enterHandler_);
    KIV_VMX_WIRE(context, OnExitRoomCompleteEvent, exitHandler_);
    KIV_VMX_WIRE(room, OnChangeRoomtypeCallback, roomtypeHandler_);
    KIV_VMX_WIRE(context, OnEndpointsUpdateInfoEvent, endpointsHandler_);
    KIV_VMX_WIRE(context, OnRoomDisconnectEvent, disconnectHandler_);
    KIV_VMX_WIRE(ptt, OnRecordFileComplete, recordHandler_);
    KIV_VMX_WIRE(ptt, OnUploadFileComplete, uploadHandler_);
    KIV_VMX_WIRE(ptt, OnSpeechToTextComplete, textHandler_);
    KIV_VMX_WIRE(ptt, OnStreamingSpeechComplete, streamingHandler_);
    KIV_VMX_WIRE(ptt, OnPlayFileComplete, playHandler_);
    KIV_VMX_WIRE(ptt, OnDownloadFileComplete, downloadHandler_);
#undef KIV_VMX_WIRE
}

// --- The SDK and rooms ------------------------------------------------------------------------

bool VmxManager::SDKInitVmx(const std::string& appId, const std::string& openId) {
    // Only success or failure gets out; the SDK's error code is not passed on.
    return Context()->Init(appId, openId) == Q::ZavError::OK;
}

bool VmxManager::SDKUninitVmx() { return Context()->Uninit() == Q::ZavError::OK; }

std::vector<std::uint8_t> VmxManager::GenAuthBuffer(const std::string& appId, const std::string& roomId,
                                                    const std::string& openId, const std::string& key) {
    // An app id that doesn't parse counts as 0 here, whereas EnterRoom stops with -1.
    return Q::ZavAuthBuffer::GenAuthBuffer(ParseAppId(appId).value_or(0), roomId, openId, key);
}

std::int32_t VmxManager::EnterRoom(const std::string& appId, const std::string& roomId, const std::string& openId,
                                   std::int32_t roomType, const std::string& key) {
    const std::optional<std::int32_t> app = ParseAppId(appId);
    // Here -1 means that the app id was unreadable and the SDK was never asked.
    if (!app) return -1;
    // Built here from the caller's key and handed straight on; neither is kept.
    const std::vector<std::uint8_t> authBuffer = Q::ZavAuthBuffer::GenAuthBuffer(*app, roomId, openId, key);
    // This is the SDK's immediate answer to the request. The outcome of entering arrives
    // separately in OnEnterRoomComplete.
    return Context()->EnterRoom(roomId, ConvertRoomType(roomType), authBuffer);
}

void VmxManager::ExitRoom() { Context()->ExitRoom(); }

bool VmxManager::IsRoomEntered() { return Context()->IsRoomEntered(); }

void VmxManager::ChangeRoomtype(std::int32_t roomType) { Context()->GetRoom()->ChangeRoomType(ConvertRoomType(roomType)); }

std::int32_t VmxManager::GetRoomType() { return static_cast<std::int32_t>(Context()->GetRoom()->GetRoomType()); }

void VmxManager::OnEnterRoomComplete(std::int32_t status, std::string_view errInfo) {
    // The script gets the status as well, after the text; the room type and disconnect events pass
    // on only whether it was 0.
    CallScript(onEnterRoomCompleteCall, status == 0, errInfo, status);
}

void VmxManager::OnExitRoomComplete() { CallScript(onExitRoomCompleteCall); }

void VmxManager::OnChangeRoomtype(std::int32_t status, std::string_view errInfo) {
    CallScript(onChangeRoomtypeCall, status == 0, errInfo);
}

void VmxManager::OnEndpointsUpdateInfo(std::int32_t eventID, std::int32_t count,
                                       const lunex::ArrayPtr<std::string>& openIdList) {
    // The list may be null, which is logged as length 0 and handed to the script as it is. The
    // count is the SDK's own number, so it is logged beside the real length.
    CLogger::Log("OnEndPointsUpdateInfo eventID:" + std::to_string(eventID) + "  count:" + std::to_string(count) +
                 "  openIdListLength:" + std::to_string(openIdList ? openIdList->size() : 0));
    CallScript(onEndPointUpdateInfoCall, eventID, count, openIdList);
}

void VmxManager::OnRoomDisconnect(std::int32_t status, std::string_view errInfo) {
    CallScript(onRoomDisconnectCall, status == 0, errInfo);
}

// --- Devices, volumes and voices --------------------------------------------------------------

void VmxManager::EnableMic(bool enable) { Context()->GetAudioCtrl()->EnableMic(enable); }
void VmxManager::EnableSpeaker(bool enable) { Context()->GetAudioCtrl()->EnableSpeaker(enable); }
std::int32_t VmxManager::GetMicState() { return Context()->GetAudioCtrl()->GetMicState(); }
std::int32_t VmxManager::GetSpeakerState() { return Context()->GetAudioCtrl()->GetSpeakerState(); }

void VmxManager::SetMicVolume(float ratio) {
    Context()->GetAudioCtrl()->SetMicVolume(VolumeFromRatio(ratio, MAX_MIC_VOLUME));
}
void VmxManager::SetSpeakerVolume(float ratio) {
    Context()->GetAudioCtrl()->SetSpeakerVolume(VolumeFromRatio(ratio, MAX_SPEAKER_VOLUME));
}
float VmxManager::GetMicVolume() {
    // The reverse of SetMicVolume, divided as floating point because whole numbers would give 0
    // for anything below the maximum. A level of 66 out of 200 reads as 0.33, so a ratio of 0.333,
    // cut to 66 on the way in, doesn't come back exactly.
    return static_cast<float>(Context()->GetAudioCtrl()->GetMicVolume() / static_cast<double>(MAX_MIC_VOLUME));
}
float VmxManager::GetSpeakerVolume() {
    return static_cast<float>(Context()->GetAudioCtrl()->GetSpeakerVolume() / static_cast<double>(MAX_SPEAKER_VOLUME));
}

std::int32_t VmxManager::GetMicLevel() { return Context()->GetAudioCtrl()->GetMicLevel(); }

std::int32_t VmxManager::SetVoiceType(std::int32_t voiceType) {
    return Context()->GetAudioEffectCtrl()->SetVoiceType(voiceType);
}

// Blocks or unblocks one member by open id through the audio block list and returns the SDK's code
// for that change.
std::int32_t VmxManager::ForbidMemberVoice(const std::string& openId, bool forbid) {
    std::shared_ptr<Q::IQMGAudioCtrl> audio = Context()->GetAudioCtrl();
    return forbid ? audio->AddAudioBlackList(openId) : audio->RemoveAudioBlackList(openId);
}

// --- Voice messages ---------------------------------------------------------------------------

std::string VmxManager::RecordPath() {
    // The name is fixed, so each recording made by StartRecord goes to the same path.
    return engine::Application::persistentDataPath() + "/" + kRecordFileName + ".silk";
}

std::string VmxManager::StreamingRecordPath() {
    // No slash is added here, so the root path has to end in one.
    return Framework::FileUtils::LocalTempResRootPath() + kRecordFileName + ".silk";
}

void VmxManager::ApplyPTTAuthbuffer(const std::vector<std::uint8_t>& authBuffer) {
    const std::int32_t result = Ptt()->ApplyPTTAuthbuffer(authBuffer);
    // The SDK's result is only logged; the caller doesn't learn of a refusal.
    CLogger::Log("ApplyPTTAuthbuffer issuccess:" + std::to_string(result));
}

void VmxManager::SetMaxMessageLength(std::int32_t msTime) {
    // Logs the rejected value before replacing it, so the log shows what the caller passed.
    // Positive lengths go to the SDK unchanged, with no upper limit checked here.
    if (msTime <= 0) {
        CLogger::LogError("VmxManager.SetMaxMessageLength()    ->    msTime < 1    ->    msTime:" +
                          std::to_string(msTime));
        msTime = kDefaultMaxMessageLength;
    }
    Ptt()->SetMaxMessageLength(msTime);
}

void VmxManager::StartRecord() {
    const std::string path = RecordPath();
    CLogger::Log("VmxManager StartRecord recordPath:" + path);
    // A refused start is reported at once as a failed recording, with -1 in place of the SDK's
    // code. If the start succeeds, the chain goes on in OnRecordFileComplete.
    if (Ptt()->StartRecording(path) != Q::ZavError::OK) ReportRecord(false, RECORD_PROCESS_RECORDING, -1, "");
}

std::int32_t VmxManager::GetRecordingLevel() { return Ptt()->GetRecordingLevel(); }
void VmxManager::StopRecord() { Ptt()->StopRecording(); }
void VmxManager::CancelRecord() { Ptt()->CancelRecording(); }

void VmxManager::StartRecordingWithStreamingRecognition() {
    const std::string path = StreamingRecordPath();
    CLogger::Log("VmxManager StartRecordingWithStreamingRecognition recordPath:" + path);
    // The folder is prepared before the SDK is given a file to write in it.
    Framework::FileUtils::CheckDirExistsForFile(path);
    const std::int32_t result = Ptt()->StartRecordingWithStreamingRecognition(path, language);
    if (result != Q::ZavError::OK) {
        // Uses the same argument order as OnStreamingSpeechComplete, so one script function
        // handles both; path, id and text are empty as nothing was recorded.
        CallScript(onStreamingRecognitionCall, false, STREAM_PROCESS_START_RECORD_FAIL, result, "", "", "");
    }
}

void VmxManager::PlayRecordedFile(const std::string& filePath) { Ptt()->PlayRecordedFile(filePath); }

void VmxManager::DownloadRecordedFile(const std::string& fileId, const std::string& filePath) {
    Framework::FileUtils::CheckDirExistsForFile(filePath);
    Ptt()->DownloadRecordedFile(fileId, filePath);
}

// The single way out of the recorded message chain. The stage tells the script which step the code
// belongs to, and the text is filled only on success.
void VmxManager::ReportRecord(bool ok, std::int32_t stage, std::int32_t code, std::string_view text) {
    CallScript(onRecordSpeechToTextCall, ok, stage, code, text);
}

void VmxManager::OnRecordFileComplete(std::int32_t code, std::string_view recordPath) {
    CLogger::Log("VmxManager OnRecordFileComplete code:" + std::to_string(code) + "  recordPath:" + Text(recordPath));
    // A failed recording ends the chain here, and nothing is uploaded.
    if (code != Q::ZavError::OK) {
        ReportRecord(false, RECORD_PROCESS_RECORDING, code, "");
        return;
    }
    // A refused upload would leave the chain without an end: it reports as the upload's failure.
    const std::int32_t result = Ptt()->UploadRecordedFile(Text(recordPath));
    if (result != Q::ZavError::OK) ReportRecord(false, RECORD_PROCESS_UPLOAD_FILE, result, "");
}

void VmxManager::OnUploadFileComplete(std::int32_t code, std::string_view filepath, std::string_view fileid) {
    CLogger::Log("VmxManager OnUploadFileComplete code:" + std::to_string(code) + "  recordPath:" + Text(filepath) +
                 "  fileUrl:" + Text(fileid));
    if (code != Q::ZavError::OK) {
        ReportRecord(false, RECORD_PROCESS_UPLOAD_FILE, code, "");
        return;
    }
    // The id that the upload returned, not the local path, is what gets converted. A refused
    // request is reported as a failed conversion, since no later event would end the chain.
    const std::int32_t result = Ptt()->SpeechToText(Text(fileid), language);
    if (result != Q::ZavError::OK) ReportRecord(false, RECORD_PROCESS_CONVERT_TEXT, result, "");
}

void VmxManager::OnSpeechToTextComplete(std::int32_t code, std::string_view fileid, std::string_view result) {
    CLogger::Log("VmxManager OnSpeechToTextComplete code:" + std::to_string(code) + "  fileUrl:" + Text(fileid) +
                 "  result:" + Text(result));
    if (code == Q::ZavError::OK) {
        // The only place where the chain reports success; it carries the recognised text.
        ReportRecord(true, RECORD_PROCESS_CONVERT_TEXT, 0, result);
    } else {
        ReportRecord(false, RECORD_PROCESS_CONVERT_TEXT, code, "");
    }
}

void VmxManager::OnStreamingSpeechComplete(std::int32_t code, std::string_view fileid, std::string_view filepath,
                                           std::string_view result) {
    CLogger::Log("VmxManager OnStreamingSpeechComplete code:" + std::to_string(code) + "  fileid:" + Text(fileid) +
                 "  filepath:" + Text(filepath) + "  result:" + Text(result));
    // Starts from the failure stage, so any code not matched below is reported as a failed start.
    // The two partial failures move the stage on, yet the script's first argument stays false for
    // them; only OK makes it true.
    std::int32_t stage = STREAM_PROCESS_START_RECORD_FAIL;
    if (code == Q::ZavError::ERR_VOICE_STREAMIN_RECORD_SUC_REC_FAIL) {
        stage = STREAM_PROCESS_START_RECORD_SUCC;
    } else if (code == Q::ZavError::ERR_VOICE_STREAMIN_UPLOADANDRECORD_SUC_REC_FAIL) {
        stage = STREAM_PROCESS_START_UPLOAD_SUCC;
    } else if (code == Q::ZavError::OK) {
        stage = STREAM_PROCESS_START_CONVERT_SUCC;
    }
    // The script receives the path before the id.
    CallScript(onStreamingRecognitionCall, code == Q::ZavError::OK, stage, code, filepath, fileid, result);
}

void VmxManager::OnPlayFileComplete(std::int32_t code, std::string_view filepath) {
    // Passes the raw code without a success flag, so the script has to compare it itself.
    CallScript(onPlayFileCompleteCall, code, filepath);
}

void VmxManager::OnDownloadFileComplete(std::int32_t code, std::string_view filepath, std::string_view fileid) {
    // The path comes before the id here, the reverse of the order DownloadRecordedFile takes.
    CallScript(onDownloadFileCompleteCall, code, filepath, fileid);
}
