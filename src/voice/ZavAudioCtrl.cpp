/*
 * Passes audio requests to the C library on the handle that Init stores, sending booleans as 0 or
 * 1 and reading any non-zero answer as true. The microphone and speaker switches each combine two
 * such requests, a device and a stream, into one result. Route changes travel the other way: the
 * library calls a free function, which finds the current control through the context and raises
 * its event. Before Init and after Uninit the handle is null and is passed on as it is.
 */
#include "voice/ZavAudioCtrl.h"

#include "voice/VmxSdk.h"
#include "voice/ZavContext.h"
#include "voice/ZavError.h"

namespace QuorrelMobileGaming {

namespace {

// The library's route change: the context hands out the control again (refreshing its handle and
// this registration), then the event is raised.
void OnRouteChange(std::int32_t code) {
    // The callback carries no user pointer, so the control has to be looked up; without a context
    // the route change is dropped.
    std::shared_ptr<ZavContext> context = ZavContext::Existing();
    if (!context) return;
    // Holding the pointer here keeps the control alive until its handlers have returned, even if
    // one of them lets go of the context.
    std::shared_ptr<ZavAudioCtrl> ctrl = context->GetAudioCtrlInner();
    detail::Raise(ctrl->OnAudioRouteChangeComplete, "OnAudioRouteChangeComplete", code);
}

// The first result that is not OK, else OK.
std::int32_t FirstFailure(std::int32_t first, std::int32_t second) {
    // Order decides which code survives: when both results are failures the first is returned and
    // the second is lost.
    if (first != ZavError::OK) return first;
    if (second != ZavError::OK) return second;
    return ZavError::OK;
}

std::int32_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

void IQMGAudioCtrl::EnsureInitialised() {
    static bool done = false;
    if (done) return;
    // The codes are set once per process, so a value written after the first control is made
    // stays, while one written before it is overwritten.
    done = true;
    AUDIOROUTE_OTHERS = -1;
    AUDIOROUTE_BUILDINRECIEVER = 0;
    AUDIOROUTE_SPEAKER = 1;
    AUDIOROUTE_HEADPHONE = 2;
    AUDIOROUTE_BLUETOOTH = 3;
}

std::int32_t ZavAudioCtrl::PauseAudio() { return ZavSDK_AVAudioCtrl_PauseAudio(handle_); }
std::int32_t ZavAudioCtrl::ResumeAudio() { return ZavSDK_AVAudioCtrl_ResumeAudio(handle_); }

std::int32_t ZavAudioCtrl::EnableMic(bool isEnabled) {
    // Two separate statements fix the order, device before sending; as arguments of one call their
    // order would be unspecified. A failed device request doesn't stop the second one, and nothing
    // is undone when only one succeeds.
    const std::int32_t device = EnableAudioCaptureDevice(isEnabled);
    const std::int32_t send = EnableAudioSend(isEnabled);
    return FirstFailure(device, send);
}

// The condition groups as (capture && sending) ? 1 : 0, so capture on with sending off gives 0.
std::int32_t ZavAudioCtrl::GetMicState() { return IsAudioCaptureDeviceEnabled() && IsAudioSendEnabled() ? 1 : 0; }

std::int32_t ZavAudioCtrl::EnableSpeaker(bool isEnabled) {
    const std::int32_t device = EnableAudioPlayDevice(isEnabled);
    const std::int32_t recv = EnableAudioRecv(isEnabled);
    return FirstFailure(device, recv);
}

std::int32_t ZavAudioCtrl::GetSpeakerState() { return IsAudioPlayDeviceEnabled() && IsAudioRecvEnabled() ? 1 : 0; }

std::int32_t ZavAudioCtrl::EnableAudioCaptureDevice(bool isEnabled) {
    return ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(handle_, Flag(isEnabled));
}
std::int32_t ZavAudioCtrl::EnableAudioPlayDevice(bool isEnabled) {
    return ZavSDK_AVAudioCtrl_EnableAudioPlayDevice(handle_, Flag(isEnabled));
}
bool ZavAudioCtrl::IsAudioCaptureDeviceEnabled() { return ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled(handle_) != 0; }
bool ZavAudioCtrl::IsAudioPlayDeviceEnabled() { return ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled(handle_) != 0; }
std::int32_t ZavAudioCtrl::EnableAudioSend(bool isEnabled) {
    return ZavSDK_AVAudioCtrl_EnableAudioSend(handle_, Flag(isEnabled), nullptr);
}
std::int32_t ZavAudioCtrl::EnableAudioRecv(bool isEnabled) {
    return ZavSDK_AVAudioCtrl_EnableAudioRecv(handle_, Flag(isEnabled), nullptr);
}
bool ZavAudioCtrl::IsAudioSendEnabled() { return ZavSDK_AVAudioCtrl_IsAudioSendEnabled(handle_) != 0; }
bool ZavAudioCtrl::IsAudioRecvEnabled() { return ZavSDK_AVAudioCtrl_IsAudioRecvEnabled(handle_) != 0; }
std::int32_t ZavAudioCtrl::GetMicLevel() { return ZavSDK_AVAudioCtrl_GetMicLevel(handle_); }
std::int32_t ZavAudioCtrl::SetMicVolume(std::int32_t volume) { return ZavSDK_AVAudioCtrl_SetMicVolume(handle_, volume); }
std::int32_t ZavAudioCtrl::GetMicVolume() { return ZavSDK_AVAudioCtrl_GetMicVolume(handle_); }
std::int32_t ZavAudioCtrl::GetSpeakerLevel() { return ZavSDK_AVAudioCtrl_GetSpeakerLevel(handle_); }
std::int32_t ZavAudioCtrl::SetSpeakerVolume(std::int32_t volume) {
    return ZavSDK_AVAudioCtrl_SetSpeakerVolume(handle_, volume);
}
std::int32_t ZavAudioCtrl::GetSpeakerVolume() { return ZavSDK_AVAudioCtrl_GetSpeakerVolume(handle_); }
std::int32_t ZavAudioCtrl::EnableLoopBack(bool enable) { return ZavSDK_AVAudioCtrl_EnableLoopBack(handle_, Flag(enable)); }
std::int32_t ZavAudioCtrl::AddAudioBlackList(const std::string& openId) {
    // The library reads the text during the call only, so the string's own buffer is enough and no
    // copy has to outlive it.
    return ZavSDK_AVAudioCtrl_AddAudioBlackList(handle_, openId.c_str());
}
std::int32_t ZavAudioCtrl::RemoveAudioBlackList(const std::string& openId) {
    return ZavSDK_AVAudioCtrl_RemoveAudioBlackList(handle_, openId.c_str());
}
std::int32_t ZavAudioCtrl::InitSpatializer(const std::string& modelPath) {
    return ZavSDK_AVAudioCtrl_InitSpatializer(handle_, modelPath.c_str());
}
std::int32_t ZavAudioCtrl::EnableSpatializer(bool enable, bool applyTeam) {
    return ZavSDK_AVAudioCtrl_EnableSpatializer(handle_, Flag(enable), Flag(applyTeam));
}
bool ZavAudioCtrl::IsEnableSpatializer() { return ZavSDK_AVAudioCtrl_IsEnableSpatializer(handle_) != 0; }

void ZavAudioCtrl::OnDeviceStateChanged(std::int32_t, const std::string&, bool) {}

void ZavAudioCtrl::Init(void* handle) {
    // The handle is stored first because the registration below uses it. Calling Init again is the
    // normal way to refresh both.
    handle_ = handle;
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(handle_, &OnRouteChange);
}

void ZavAudioCtrl::Uninit() {
    // Passing null removes the registration, which needs the handle, so this must come before the
    // handle is cleared.
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(handle_, nullptr);
    handle_ = nullptr;
}

}  // namespace QuorrelMobileGaming
