// The audio control over the library's audio object: capture and playback devices, sending and
// receiving voice, volumes, muted members and 3D voice. The context hands it out and refreshes
// its handle and its route-change registration every time; on, off and volume states live in the
// library.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Type.h"
#include "voice/ZavCallbacks.h"

namespace QuorrelMobileGaming {

class IQMGAudioCtrl : public engine::Typed {
    KIV_TYPE(IQMGAudioCtrl, engine::Typed, "QuorrelMobileGaming.IQMGAudioCtrl")

    // The codes that the route-change event reports. Writable; the first touch of the class
    // (EnsureInitialised) sets them.
    static inline std::int32_t AUDIOROUTE_OTHERS = -1;
    static inline std::int32_t AUDIOROUTE_BUILDINRECIEVER = 0;
    static inline std::int32_t AUDIOROUTE_SPEAKER = 1;
    static inline std::int32_t AUDIOROUTE_HEADPHONE = 2;
    static inline std::int32_t AUDIOROUTE_BLUETOOTH = 3;
    static void EnsureInitialised();

    virtual std::int32_t PauseAudio() = 0;
    virtual std::int32_t ResumeAudio() = 0;
    virtual std::int32_t EnableMic(bool isEnabled) = 0;
    virtual std::int32_t GetMicState() = 0;
    virtual std::int32_t EnableSpeaker(bool isEnabled) = 0;
    virtual std::int32_t GetSpeakerState() = 0;
    virtual std::int32_t EnableAudioCaptureDevice(bool isEnabled) = 0;
    virtual std::int32_t EnableAudioPlayDevice(bool isEnabled) = 0;
    virtual bool IsAudioCaptureDeviceEnabled() = 0;
    virtual bool IsAudioPlayDeviceEnabled() = 0;
    virtual std::int32_t EnableAudioSend(bool isEnabled) = 0;
    virtual std::int32_t EnableAudioRecv(bool isEnabled) = 0;
    virtual bool IsAudioSendEnabled() = 0;
    virtual bool IsAudioRecvEnabled() = 0;
    virtual std::int32_t GetMicLevel() = 0;
    virtual std::int32_t SetMicVolume(std::int32_t volume) = 0;
    virtual std::int32_t GetMicVolume() = 0;
    virtual std::int32_t GetSpeakerLevel() = 0;
    virtual std::int32_t SetSpeakerVolume(std::int32_t volume) = 0;
    virtual std::int32_t GetSpeakerVolume() = 0;
    virtual std::int32_t EnableLoopBack(bool enable) = 0;
    KIV_ZAV_EVENT_SLOTS(ZavAudioRouteChangeCallback, OnAudioRouteChangeComplete)
    virtual std::int32_t AddAudioBlackList(const std::string& openId) = 0;
    virtual std::int32_t RemoveAudioBlackList(const std::string& openId) = 0;
    virtual std::int32_t InitSpatializer(const std::string& modelPath) = 0;
    virtual std::int32_t EnableSpatializer(bool enable, bool applyTeam) = 0;
    virtual bool IsEnableSpatializer() = 0;
};

class ZavAudioCtrl final : public IQMGAudioCtrl {
    KIV_TYPE(ZavAudioCtrl, IQMGAudioCtrl, "QuorrelMobileGaming.ZavAudioCtrl")

    // Raised with the new route (one of the AUDIOROUTE_ codes).
    ZavAudioRouteChangeCallback OnAudioRouteChangeComplete;

    ZavAudioCtrl() { EnsureInitialised(); }

    std::int32_t PauseAudio() override;
    std::int32_t ResumeAudio() override;
    // The device first, then the sending; both are always called. The device's failure wins over
    // the sending's; OK when both succeed.
    std::int32_t EnableMic(bool isEnabled) override;
    // 1 when capture and sending are both on, else 0; the sending is asked only while capture is on.
    std::int32_t GetMicState() override;
    // Playback device, then receiving, combined as EnableMic.
    std::int32_t EnableSpeaker(bool isEnabled) override;
    std::int32_t GetSpeakerState() override;
    std::int32_t EnableAudioCaptureDevice(bool isEnabled) override;
    std::int32_t EnableAudioPlayDevice(bool isEnabled) override;
    bool IsAudioCaptureDeviceEnabled() override;
    bool IsAudioPlayDeviceEnabled() override;
    // No completion callback: the result is the status of the request.
    std::int32_t EnableAudioSend(bool isEnabled) override;
    std::int32_t EnableAudioRecv(bool isEnabled) override;
    bool IsAudioSendEnabled() override;
    bool IsAudioRecvEnabled() override;
    std::int32_t GetMicLevel() override;
    std::int32_t SetMicVolume(std::int32_t volume) override;
    std::int32_t GetMicVolume() override;
    std::int32_t GetSpeakerLevel() override;
    std::int32_t SetSpeakerVolume(std::int32_t volume) override;
    std::int32_t GetSpeakerVolume() override;
    std::int32_t EnableLoopBack(bool enable) override;
    KIV_ZAV_EVENT_OPS(ZavAudioRouteChangeCallback, OnAudioRouteChangeComplete)
    std::int32_t AddAudioBlackList(const std::string& openId) override;
    std::int32_t RemoveAudioBlackList(const std::string& openId) override;
    std::int32_t InitSpatializer(const std::string& modelPath) override;
    std::int32_t EnableSpatializer(bool enable, bool applyTeam) override;
    bool IsEnableSpatializer() override;

    // Device changes are the library's business: nothing happens here.
    void OnDeviceStateChanged(std::int32_t deviceType, const std::string& deviceId, bool openOrClose);
    // Stores the handle and registers the route-change callback with the library.
    void Init(void* handle);
    // Removes the route-change callback from the library, then forgets the handle.
    void Uninit();
    void* NativeHandle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

}  // namespace QuorrelMobileGaming
