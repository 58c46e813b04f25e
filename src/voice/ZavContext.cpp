/*
 * Runs the voice library's context as a process-wide singleton: starting it for an application and
 * user, entering and leaving rooms, and handing out the room, audio and effect objects. Calls go
 * down through handle_, while results that arrive later come back through static callbacks that
 * look up the singleton and raise its events. GetInstance has to come first, since it initialises
 * the library, creates the object and books its teardown at shutdown. The handed-out objects are
 * created once and given a fresh native handle each time they are requested.
 */
#include "voice/ZavContext.h"

#include <stdexcept>

#include "engine/Player.h"
#include "voice/VmxSdk.h"
#include "voice/ZavError.h"
#include "voice/ZavSDKInit.h"

namespace QuorrelMobileGaming {

using Framework::CLogger;

namespace {

// Holds the singleton in a function-local static, which is null until GetInstance fills it. It
// returns a reference so that GetInstance can assign through it.
std::shared_ptr<ZavContext>& Instance() {
    static std::shared_ptr<ZavContext> instance;
    return instance;
}

// Makes an owned copy for logs and lists. A null pointer becomes empty text, where building a
// std::string straight from null would be undefined.
std::string Text(const char* s) { return std::string(detail::Str(s)); }

// --- The library's callbacks: plain functions, the same for the whole run --------------------

void OnStartContext(std::int32_t result, const char* errorInfo) {
    // The outcome of an accepted start ends here: it is logged, and no event is raised for it.
    CLogger::Log("s_OnStartContextCallback " + std::to_string(result) + ", " + Text(errorInfo));
}

void OnEnterRoom(std::int32_t result, const char* errorInfo) {
    // The local shared_ptr keeps the context alive while its handlers run.
    std::shared_ptr<ZavContext> c = ZavContext::Existing();
    if (!c) return;
    CLogger::Log("s_OnEnterRoomComplete:code:" + std::to_string(result) + ",Msg:" + Text(errorInfo) + "," +
                 detail::DelegateText(c->OnEnterRoomCompleteEvent));
    detail::Raise(c->OnEnterRoomCompleteEvent, "OnEnterRoomCompleteEvent", result, detail::Str(errorInfo));
}

void OnExitRoom() {
    std::shared_ptr<ZavContext> c = ZavContext::Existing();
    if (!c) return;
    CLogger::Log("s_OnExitRoomComplete");
    detail::Raise(c->OnExitRoomCompleteEvent, "OnExitRoomCompleteEvent");
}

void OnRoomDisconnect(std::int32_t result, const char* errorInfo) {
    std::shared_ptr<ZavContext> c = ZavContext::Existing();
    if (!c) return;
    CLogger::Log("s_OnRoomDisconnect");
    detail::Raise(c->OnRoomDisconnectEvent, "OnRoomDisconnectEvent", result, detail::Str(errorInfo));
}

void OnEndpointsUpdate(std::int32_t eventID, std::int32_t count, const char* const* openIdList) {
    std::shared_ptr<ZavContext> c = ZavContext::Existing();
    if (!c) return;
    // Without this clamp, a count of -1 would turn into a huge size_t and make reserve throw.
    if (count < 0) count = 0;
    lunex::ArrayPtr<std::string> ids;
    // A null list leaves ids null, while a list with count 0 gives an empty array, so handlers can
    // tell the two apart. The count is passed on either way and can be positive while ids is null.
    if (openIdList != nullptr) {
        ids = std::make_shared<std::vector<std::string>>();
        ids->reserve(static_cast<std::size_t>(count));
        // A null entry becomes "" instead of being skipped, so positions match the library's list:
        // "a", null, "b" arrives as "a", "", "b".
        for (std::int32_t i = 0; i < count; ++i) ids->push_back(Text(openIdList[i]));
    }
    detail::Raise(c->OnEndpointsUpdateInfoEvent, "OnEndpointsUpdateInfoEvent", eventID, count, ids);
}

void OnRoomTypeChanged(std::int32_t roomtype) {
    std::shared_ptr<ZavContext> c = ZavContext::Existing();
    if (!c) return;
    CLogger::Log("s_ZavOnRoomTypeChangedEvent:coderoomtype" + std::to_string(roomtype));
    detail::Raise(c->OnRoomTypeChangedEvent, "OnRoomTypeChangedEvent", roomtype);
}

// A device opened or closed: the audio control is handed out again (its handle and route
// callback refreshed); nothing is passed on.
void OnDeviceStateChanged(std::int32_t, const char*, std::int32_t) {
    if (std::shared_ptr<ZavContext> c = ZavContext::Existing()) c->GetAudioCtrl();
}

void OnAudioReady() {
    std::shared_ptr<ZavContext> c = ZavContext::Existing();
    if (!c) return;
    detail::Raise(c->OnAudioReadyEvent, "OnAudioReadyEvent");
}

}  // namespace

// --- IQMGContext ---------------------------------------------------------------------------------

void IQMGContext::EnsureInitialised() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call made during InitSDK returns at once instead of
    // starting the setup again.
    done = true;
#define KIV_ZAV_CONTEXT_CONSTANT_SET(Name, Value) Name = Value;
    KIV_ZAV_CONTEXT_CONSTANTS(KIV_ZAV_CONTEXT_CONSTANT_SET)
#undef KIV_ZAV_CONTEXT_CONSTANT_SET
    ZavSDKInit::InitSDK();
}

std::shared_ptr<IQMGContext> IQMGContext::GetInstance() {
    EnsureInitialised();
    return ZavContext::GetInstance();
}

// --- ZavContext ----------------------------------------------------------------------------------

ZavContext::ZavContext(Key) : handle_(ZavSDK_AVContext_GetInstance()) {}

std::shared_ptr<ZavContext> ZavContext::GetInstance() {
    std::shared_ptr<ZavContext>& instance = Instance();
    if (!instance) {
        // Must precede the construction below, because the constructor already asks the library
        // for its context handle.
        EnsureInitialised();
        instance = std::make_shared<ZavContext>(Key{});
        // Registered only in the creating branch, hence once. The lambda captures nothing and
        // looks the instance up when it runs.
        engine::Player::AtShutdown([] {
            if (std::shared_ptr<ZavContext> c = Existing()) c->Finalise();
        });
    }
    return instance;
}

std::shared_ptr<ZavContext> ZavContext::Existing() { return Instance(); }

void ZavContext::Finalise() {
    // Makes a repeated call harmless: the native context is destroyed once.
    if (finalised_) return;
    finalised_ = true;
    CLogger::Log("~ZavContext");
    ZavSDK_AVContext_Destroy(handle_);
}

std::int32_t ZavContext::Poll() { return ZavSDK_Poll(); }
std::int32_t ZavContext::Pause() { return GetAudioCtrl()->PauseAudio(); }
std::int32_t ZavContext::Resume() { return GetAudioCtrl()->ResumeAudio(); }

std::optional<std::string> ZavContext::GetSDKVersion() {
    const char* version = ZavSDK_GetSDKVersion();
    // A missing version is reported as nullopt, which keeps it distinct from an empty string.
    if (version == nullptr) return std::nullopt;
    return std::string(version);
}

void ZavContext::SetAppVersion(const std::string& sAppVersion) { ZavSDK_SetAppVersion(sAppVersion.c_str()); }

void ZavContext::SetLogLevel(std::int32_t logLevel, bool enableWrite, bool enablePrint) {
    ZavSDK_AVContext_SetLogLevel(handle_, logLevel, enableWrite ? 1 : 0, enablePrint ? 1 : 0);
}

void ZavContext::SetLogPath(const std::string& logDir) { ZavSDK_AVContext_SetLogPath(handle_, logDir.c_str()); }

std::int32_t ZavContext::Init(const std::string& sdkAppID, const std::string& openID) {
    // Repeating Init with the same ids on a started context is a no-op. Both tests matter: the ids
    // stay stored after a refused start, so comparing them alone would mistake a retry for work
    // already done.
    if (ZavSDK_AVContext_IsContextStarted(handle_) != 0 && sdkAppID == appId_ && openID == mOpenID) {
        return ZavError::OK;
    }
    // Any other case stops first, so a change of user goes through a full stop and start. If the
    // stop fails, its code is returned and the stored ids remain the old ones.
    const std::int32_t stopped = ZavSDK_AVContext_Stop(handle_);
    if (stopped != ZavError::OK) return stopped;
    appId_ = sdkAppID;
    mOpenID = openID;
    // A start refused at once is the caller's to see; a later failure arrives in the callback.
    const std::int32_t started = ZavSDK_AVContext_Start(handle_, appId_.c_str(), mOpenID.c_str(), &OnStartContext);
    if (started != ZavError::OK) return started;
    // The voice messages share the ids.
    ZavPTT::GetInstance()->SetAppInfo(sdkAppID, openID);
    return ZavError::OK;
}

std::int32_t ZavContext::Uninit() {
    // The ids are cleared whatever the stop returns, so a later Init with the previous ids no
    // longer matches and takes the full path.
    appId_.clear();
    mOpenID.clear();
    return ZavSDK_AVContext_Stop(handle_);
}

bool ZavContext::IsRoomEntered() { return ZavSDK_AVContext_IsRoomEntered(handle_) != 0; }

std::int32_t ZavContext::EnterRoom(const std::string& roomID, IQMGRoomType roomType,
                                   const std::vector<std::uint8_t>& authBuffer) {
    // A plain room is a team room with team 0 and audio mode 0, so both kinds of entry share one
    // check and one set of callbacks.
    return EnterTeamRoom(roomID, roomType, authBuffer, 0, 0);
}

std::int32_t ZavContext::EnterTeamRoom(const std::string& roomID, IQMGRoomType roomType,
                                       const std::vector<std::uint8_t>& authBuffer, std::int32_t teamId,
                                       std::int32_t audioMode) {
    // An empty buffer is reported by an exception, unlike library failures, which come back as
    // codes. The library is not called in that case.
    if (authBuffer.empty()) {
        throw std::invalid_argument("ZavContext: entering the room " + roomID + " needs an authentication buffer");
    }
    // The return value only answers the request; the result of entering arrives in OnEnterRoom.
    // All room callbacks are handed over here, so the room events depend on entry having gone
    // through this call.
    return ZavSDK_AVContext_EnterRoom(handle_, roomID.c_str(), authBuffer.data(),
                                      static_cast<std::int32_t>(authBuffer.size()), static_cast<std::int32_t>(roomType),
                                      teamId, audioMode, &OnEnterRoom, &OnExitRoom, &OnRoomDisconnect,
                                      &OnEndpointsUpdate, &OnRoomTypeChanged, &OnDeviceStateChanged, &OnAudioReady);
}

std::int32_t ZavContext::ExitRoom() { return ZavSDK_AVContext_ExitRoom(handle_); }

std::int32_t ZavContext::SetAdvanceParams(const std::string& KeyCode, const std::string& value) {
    return ZavSDK_AVContext_SetAdvanceParams(handle_, KeyCode.c_str(), value.c_str());
}

std::shared_ptr<ZavRoom> ZavContext::RoomObject() {
    // Creates the room object without asking the library for a handle; GetRoomInner adds that
    // step.
    if (!room_) room_ = std::make_shared<ZavRoom>();
    return room_;
}

std::shared_ptr<ZavRoom> ZavContext::GetRoomInner() {
    std::shared_ptr<ZavRoom> room = RoomObject();
    room->Init(ZavSDK_AVContext_GetRoom(handle_));
    return room;
}

std::shared_ptr<ZavAudioCtrl> ZavContext::GetAudioCtrlInner() {
    if (!audioCtrl_) audioCtrl_ = std::make_shared<ZavAudioCtrl>();
    // The wrapper is kept and only its handle is renewed, so references and subscriptions held by
    // callers stay valid when the native object changes.
    audioCtrl_->Init(ZavSDK_AVContext_GetAudioCtrl(handle_));
    return audioCtrl_;
}

std::shared_ptr<ZavAudioEffectCtrl> ZavContext::GetAudioEffectCtrlInner() {
    // Created on first request and never null on return, which the accompaniment callback relies
    // on when it dereferences the result.
    if (!effectCtrl_) effectCtrl_ = std::make_shared<ZavAudioEffectCtrl>();
    effectCtrl_->Init(ZavSDK_AVContext_GetAudioCtrl(handle_));
    return effectCtrl_;
}

std::int32_t ZavContext::SetTestEnv(bool test) {
    CLogger::Log("SetTestEnv================");
    return ZavSDK_AVContext_SetTestEnv(handle_, test ? 1 : 0);
}

std::int32_t ZavContext::SetRecvMixStreamCount(std::int32_t nCount) {
    // The stream count can be set only while the context is not started; afterwards the call
    // answers ERR_FAIL without reaching the setter.
    if (ZavSDK_AVContext_IsContextStarted(handle_) != 0) return ZavError::ERR_FAIL;
    return ZavSDK_AVContext_SetRecvMixStreamCount(handle_, nCount);
}

}  // namespace QuorrelMobileGaming
