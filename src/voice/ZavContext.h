// The voice SDK's context: starts and stops the SDK for an app id and a user id, enters and
// leaves rooms, owns the room and the two audio controls and raises the room events that the
// library reports from inside ZavSDK_Poll.
//
// One context lives from the first GetInstance to the end of the process. Its first creation
// (through either class) runs IQMGContext's one-time initialisation first, which starts the SDK's
// Java part (ZavSDKInit). At the engine's shutdown the context logs "~ZavContext" and destroys the
// library's context once. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Type.h"
#include "voice/ZavAudioCtrl.h"
#include "voice/ZavAudioEffectCtrl.h"
#include "voice/ZavCallbacks.h"
#include "voice/ZavRoom.h"
#include "voice/ZavPTT.h"

// The context's constants in declaration order: X(name, value).
#define KIV_ZAV_CONTEXT_CONSTANTS(X)            \
    X(LOG_LEVEL_NONE, 0)                        \
    X(LOG_LEVEL_ERROR, 1)                       \
    X(LOG_LEVEL_INFO, 2)                        \
    X(LOG_LEVEL_DEBUG, 3)                       \
    X(LOG_LEVEL_VERBOSE, 4)                     \
    X(EVENT_ID_ENDPOINT_ENTER, 1)               \
    X(EVENT_ID_ENDPOINT_EXIT, 2)                \
    X(EVENT_ID_ENDPOINT_HAS_CAMERA_VIDEO, 3)    \
    X(EVENT_ID_ENDPOINT_NO_CAMERA_VIDEO, 4)     \
    X(EVENT_ID_ENDPOINT_HAS_AUDIO, 5)           \
    X(EVENT_ID_ENDPOINT_NO_AUDIO, 6)

// The context's six events: X(type, name).
#define KIV_ZAV_CONTEXT_EVENTS(X)                                \
    X(ZavEnterRoomComplete, OnEnterRoomCompleteEvent)            \
    X(ZavExitRoomComplete, OnExitRoomCompleteEvent)              \
    X(ZavRoomDisconnect, OnRoomDisconnectEvent)                  \
    X(ZavEndpointsUpdateInfo, OnEndpointsUpdateInfoEvent)        \
    X(ZavOnRoomTypeChangedEvent, OnRoomTypeChangedEvent)         \
    X(ZavAudioReadyCallback, OnAudioReadyEvent)

namespace QuorrelMobileGaming {

class IQMGContext : public engine::Typed {
    KIV_TYPE(IQMGContext, engine::Typed, "QuorrelMobileGaming.IQMGContext")

    // Writable; the first touch of the class (EnsureInitialised) sets them.
#define KIV_ZAV_CONTEXT_CONSTANT_FIELD(Name, Value) static inline std::int32_t Name = Value;
    KIV_ZAV_CONTEXT_CONSTANTS(KIV_ZAV_CONTEXT_CONSTANT_FIELD)
#undef KIV_ZAV_CONTEXT_CONSTANT_FIELD

    // The class's one-time initialisation: the eleven constants, then ZavSDKInit::InitSDK(). Runs
    // on the first touch of the class (GetInstance, a constant, a script access).
    static void EnsureInitialised();
    // ZavContext::GetInstance(), after the initialisation.
    static std::shared_ptr<IQMGContext> GetInstance();

    virtual std::int32_t Poll() = 0;
    virtual std::int32_t Pause() = 0;
    virtual std::int32_t Resume() = 0;
    virtual std::optional<std::string> GetSDKVersion() = 0;
    virtual void SetAppVersion(const std::string& sAppVersion) = 0;
    virtual void SetLogLevel(std::int32_t logLevel, bool enableWrite, bool enablePrint) = 0;
    virtual void SetLogPath(const std::string& logDir) = 0;
    virtual std::int32_t Init(const std::string& sdkAppID, const std::string& openID) = 0;
    virtual std::int32_t Uninit() = 0;
    virtual bool IsRoomEntered() = 0;
    virtual std::int32_t EnterRoom(const std::string& roomID, IQMGRoomType roomType,
                                   const std::vector<std::uint8_t>& authBuffer) = 0;
    virtual std::int32_t EnterTeamRoom(const std::string& roomID, IQMGRoomType roomType,
                                       const std::vector<std::uint8_t>& authBuffer, std::int32_t teamId,
                                       std::int32_t audioMode) = 0;
    virtual std::int32_t ExitRoom() = 0;
    virtual std::int32_t SetAdvanceParams(const std::string& KeyCode, const std::string& value) = 0;
    virtual std::shared_ptr<IQMGRoom> GetRoom() = 0;
    virtual std::shared_ptr<IQMGAudioCtrl> GetAudioCtrl() = 0;
    virtual std::shared_ptr<IQMGAudioEffectCtrl> GetAudioEffectCtrl() = 0;
    virtual std::shared_ptr<IQMGPTT> GetPttCtrl() = 0;
    KIV_ZAV_CONTEXT_EVENTS(KIV_ZAV_EVENT_SLOTS)
    virtual std::int32_t SetTestEnv(bool test) = 0;
    virtual std::int32_t SetRecvMixStreamCount(std::int32_t nCount) = 0;
};

class ZavContext final : public IQMGContext {
    KIV_TYPE(ZavContext, IQMGContext, "QuorrelMobileGaming.ZavContext")

    // Only GetInstance makes the context.
    class Key {
        friend class ZavContext;
        Key() = default;
    };
    explicit ZavContext(Key);

    ZavEnterRoomComplete OnEnterRoomCompleteEvent;
    ZavExitRoomComplete OnExitRoomCompleteEvent;
    ZavRoomDisconnect OnRoomDisconnectEvent;
    ZavEndpointsUpdateInfo OnEndpointsUpdateInfoEvent;
    ZavOnRoomTypeChangedEvent OnRoomTypeChangedEvent;
    ZavAudioReadyCallback OnAudioReadyEvent;
    // The user id: "" until Init stores it and again after Uninit; writable by scripts.
    std::string mOpenID;

    // Creates the context on first use (its handle from ZavSDK_AVContext_GetInstance).
    static std::shared_ptr<ZavContext> GetInstance();
    // The context when it exists; never creates it (the library's callbacks use this).
    static std::shared_ptr<ZavContext> Existing();

    std::int32_t Poll() override;
    // Pause and resume the audio control's audio.
    std::int32_t Pause() override;
    std::int32_t Resume() override;
    // None when the library gives no text.
    std::optional<std::string> GetSDKVersion() override;
    void SetAppVersion(const std::string& sAppVersion) override;
    void SetLogLevel(std::int32_t logLevel, bool enableWrite, bool enablePrint) override;
    void SetLogPath(const std::string& logDir) override;
    // OK at once when the SDK is started with the same ids. Otherwise stops it (a failed stop is
    // returned and nothing else happens), stores the ids and starts it again: a start the library
    // refuses at once is returned (the ids stay stored, so the next Init stops and retries); an
    // accepted one sets the voice messages' app info and gives OK. The start's completion is only
    // logged.
    std::int32_t Init(const std::string& sdkAppID, const std::string& openID) override;
    // Clears both ids and stops the SDK.
    std::int32_t Uninit() override;
    bool IsRoomEntered() override;
    // Team 0, audio mode 0. An empty authentication buffer is the caller's error (thrown).
    std::int32_t EnterRoom(const std::string& roomID, IQMGRoomType roomType,
                           const std::vector<std::uint8_t>& authBuffer) override;
    std::int32_t EnterTeamRoom(const std::string& roomID, IQMGRoomType roomType,
                               const std::vector<std::uint8_t>& authBuffer, std::int32_t teamId,
                               std::int32_t audioMode) override;
    std::int32_t ExitRoom() override;
    std::int32_t SetAdvanceParams(const std::string& KeyCode, const std::string& value) override;
    // The room and the controls are made once; every get refreshes their handles from the library
    // (the audio control also registers its route-change callback again).
    std::shared_ptr<IQMGRoom> GetRoom() override { return GetRoomInner(); }
    std::shared_ptr<IQMGAudioCtrl> GetAudioCtrl() override { return GetAudioCtrlInner(); }
    std::shared_ptr<IQMGAudioEffectCtrl> GetAudioEffectCtrl() override { return GetAudioEffectCtrlInner(); }
    // The one message object, which lives for the whole run.
    std::shared_ptr<IQMGPTT> GetPttCtrl() override { return ZavPTT::GetInstance(); }
    std::shared_ptr<ZavRoom> GetRoomInner();
    std::shared_ptr<ZavAudioCtrl> GetAudioCtrlInner();
    std::shared_ptr<ZavAudioEffectCtrl> GetAudioEffectCtrlInner();
    KIV_ZAV_CONTEXT_EVENTS(KIV_ZAV_EVENT_OPS)
    // Logs "SetTestEnv================" first.
    std::int32_t SetTestEnv(bool test) override;
    // ERR_FAIL without a library call while the SDK is started.
    std::int32_t SetRecvMixStreamCount(std::int32_t nCount) override;

    // The room object without asking the library for its handle.
    std::shared_ptr<ZavRoom> RoomObject();
    const std::string& AppId() const { return appId_; }
    void* NativeHandle() const { return handle_; }

private:
    // "~ZavContext" and the library's context destroyed; once.
    void Finalise();

    void* handle_ = nullptr;
    std::string appId_;
    std::shared_ptr<ZavRoom> room_;
    std::shared_ptr<ZavAudioCtrl> audioCtrl_;
    std::shared_ptr<ZavAudioEffectCtrl> effectCtrl_;
    bool finalised_ = false;
};

}  // namespace QuorrelMobileGaming
