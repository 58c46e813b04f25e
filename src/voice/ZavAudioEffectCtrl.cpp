/*
 * Forwards accompaniment, voice changing and karaoke calls to the native audio object behind
 * handle_, turning bool arguments into 0 or 1 and native flags back into bool. Results come back
 * as the library gave them, without translation or range checks. The handle has to be set through
 * Init first, which the context does whenever it hands the control out. The end of an
 * accompaniment takes the opposite path: a static callback finds the context's control and raises
 * its event.
 */
#include "voice/ZavAudioEffectCtrl.h"

#include "voice/VmxSdk.h"
#include "voice/ZavContext.h"

namespace QuorrelMobileGaming {

namespace {

// The library's end of an accompaniment: raised on the effect control that the context hands out.
void OnAccompanyFinished(std::int32_t code, std::int32_t isfinished, const char* filepath) {
    // The callback carries no object pointer, so the control is found through the singleton.
    // Existing() does not create a context, and without one the notification is dropped.
    std::shared_ptr<ZavContext> context = ZavContext::Existing();
    if (!context) return;
    // This creates the control if needed and refreshes its handle, so ctrl is not null. Handlers
    // added to a separate control made by a script are not raised from here.
    std::shared_ptr<ZavAudioEffectCtrl> ctrl = context->GetAudioEffectCtrlInner();
    detail::Raise(ctrl->OnAccompanyFileCompleteHandler, "OnAccompanyFileCompleteHandler", code, isfinished != 0,
                  detail::Str(filepath));
}

std::int32_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

void IQMGAudioEffectCtrl::EnsureInitialised() {
    // Guards one-time setup: the first call puts the listed values back over anything written
    // earlier, and later calls leave script writes alone. If a script sets VOICE_TYPE_UNCLE to 7
    // after the first call, building another control keeps 7.
    static bool done = false;
    if (done) return;
    done = true;
#define KIV_ZAV_VOICE_TYPE_SET(Name, Value) Name = Value;
    KIV_ZAV_VOICE_TYPES(KIV_ZAV_VOICE_TYPE_SET)
#undef KIV_ZAV_VOICE_TYPE_SET
}

std::int32_t ZavAudioEffectCtrl::StartAccompany(const std::string& filePath, bool loopBack, std::int32_t loopCount,
                                                std::int32_t duckerTimeMs) {
    // The return value only answers the request to start; the end of playback is reported later
    // through OnAccompanyFinished, which is passed along with each start.
    return ZavSDK_AVAudioCtrl_StartAccompany(handle_, filePath.c_str(), Flag(loopBack), loopCount, duckerTimeMs,
                                             &OnAccompanyFinished);
}
std::int32_t ZavAudioEffectCtrl::StopAccompany(std::int32_t duckerTimeMs) {
    return ZavSDK_AVAudioCtrl_StopAccompany(handle_, duckerTimeMs);
}
bool ZavAudioEffectCtrl::IsAccompanyPlayEnd() { return ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(handle_) != 0; }
std::int32_t ZavAudioEffectCtrl::PauseAccompany() { return ZavSDK_AVAudioCtrl_PauseAccompany(handle_); }
std::int32_t ZavAudioEffectCtrl::ResumeAccompany() { return ZavSDK_AVAudioCtrl_ResumeAccompany(handle_); }
std::int32_t ZavAudioEffectCtrl::EnableAccompanyPlay(bool enable) {
    return ZavSDK_AVAudioCtrl_EnableAccompanyPlay(handle_, Flag(enable));
}
std::int32_t ZavAudioEffectCtrl::EnableAccompanyLoopBack(bool enable) {
    return ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack(handle_, Flag(enable));
}
std::int32_t ZavAudioEffectCtrl::SetAccompanyVolume(std::int32_t vol) {
    return ZavSDK_AVAudioCtrl_SetAccompanyVolume(handle_, vol);
}
std::int32_t ZavAudioEffectCtrl::GetAccompanyVolume() { return ZavSDK_AVAudioCtrl_GetAccompanyVolume(handle_); }
std::uint32_t ZavAudioEffectCtrl::GetAccompanyFileTotalTimeByMs() {
    return ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs(handle_);
}
std::uint32_t ZavAudioEffectCtrl::GetAccompanyFileCurrentPlayedTimeByMs() {
    return ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs(handle_);
}
std::int32_t ZavAudioEffectCtrl::SetAccompanyFileCurrentPlayedTimeByMs(std::uint32_t time) {
    return ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs(handle_, time);
}
// The value is not checked against KIV_ZAV_VOICE_TYPES, so a number outside 0 to 12 reaches the
// library as it is.
std::int32_t ZavAudioEffectCtrl::SetVoiceType(std::int32_t voiceType) {
    return ZavSDK_AVAudioCtrl_SetVoiceType(handle_, voiceType);
}
std::int32_t ZavAudioEffectCtrl::SetKaraokeType(std::int32_t type) {
    return ZavSDK_AVAudioCtrl_SetKaraokeType(handle_, type);
}

}  // namespace QuorrelMobileGaming
