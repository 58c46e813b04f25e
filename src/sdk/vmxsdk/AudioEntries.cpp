// The stand-in's audio-control entries: devices, sending and receiving, volumes and levels, the
// route-change callback, the black list, loop-back, the spatializer, voice effects and the
// accompaniment.
#include <cstdint>
#include <string>

#include "sdk/vmxsdk/StandIn.h"

using namespace vmx;

namespace {

using Lock = std::lock_guard<std::mutex>;

// Highest volume accepted, itself included, for microphone, speaker and accompaniment alike.
constexpr int32_t kMaxVolume = 200;

bool IsAudio(void* h) { return h == AudioHandle(); }

// The entries that set one flag of the audio control.
int32_t SetFlag(const char* entry, void* h, int32_t on, bool State::*flag) {
    // The lock covers the whole entry, so the record, the override and the state change form one
    // unit. The other entries here follow the same order of steps.
    Lock lock(Mutex());
    // Recorded before any check, so refused and overridden calls show as well.
    Record(entry, Handle{h}, on);
    // A scripted answer replaces the whole effect: the flag stays as it was, even if the scripted
    // answer is kOk.
    if (auto r = Override(entry)) return *r;
    if (!IsAudio(h)) return kInvalidArgument;
    // The member pointer selects the field, which lets one body serve all on/off entries; any
    // non-zero value counts as on.
    S().*flag = on != 0;
    return kOk;
}

// The entries that read one flag (or value) of the audio control; 0 for a wrong handle.
template <class V>
int32_t Read(const char* entry, void* h, V State::*value) {
    Lock lock(Mutex());
    Record(entry, Handle{h});
    if (auto r = Override(entry)) return *r;
    // A caller cannot tell this 0 from a flag that is off or a value that is zero.
    if (!IsAudio(h)) return 0;
    // A bool becomes 0 or 1, a number passes through the cast.
    return static_cast<int32_t>(S().*value);
}

int32_t SetVolume(const char* entry, void* h, int32_t volume, int32_t State::*value) {
    Lock lock(Mutex());
    Record(entry, Handle{h}, volume);
    if (auto r = Override(entry)) return *r;
    // Out-of-range volumes are refused, not clamped: 0 and 200 are stored, while -1 and 201 leave
    // the old value.
    if (!IsAudio(h) || volume < 0 || volume > kMaxVolume) return kInvalidArgument;
    S().*value = volume;
    return kOk;
}

// Send and receive: the flag changes now, the completion (when given) comes with the next poll.
int32_t EnableStream(const char* entry, void* h, int32_t enabled, ZavAudioCallbackFn callback, bool State::*flag) {
    Lock lock(Mutex());
    Record(entry, Handle{h}, enabled, callback);
    if (auto r = Override(entry)) return *r;
    if (!IsAudio(h)) return kInvalidArgument;
    // Takes effect before the completion arrives, so the matching Is...Enabled entry already
    // answers the new value.
    S().*flag = enabled != 0;
    if (callback) {
        // Captures by value because it runs after this call has returned. The state is normalised:
        // enabled 5 reports 1. An overridden or refused call does not get this far and queues no
        // completion.
        Queue(Kind::Other, [callback, on = enabled != 0 ? 1 : 0] { callback(on, kOk, ""); });
    }
    return kOk;
}

int32_t Pause(const char* entry, void* h, bool pause) {
    Lock lock(Mutex());
    Record(entry, Handle{h});
    if (auto r = Override(entry)) return *r;
    if (!IsAudio(h)) return kInvalidArgument;
    // One flag for the whole audio control; the send, receive and device flags keep their values,
    // so resuming has nothing to restore. Resuming without a pause is accepted.
    S().paused = pause;
    return kOk;
}

// Pause and resume of the accompaniment, which must be playing.
int32_t PauseAccompany(const char* entry, void* h, bool pause) {
    Lock lock(Mutex());
    Record(entry, Handle{h});
    if (auto r = Override(entry)) return *r;
    if (!IsAudio(h)) return kInvalidArgument;
    // After StopAccompany this refuses both pausing and resuming. Pausing twice is accepted, and
    // the played time is not touched.
    if (!S().accompanyPlaying) return kAccNotStarted;
    S().accompanyPaused = pause;
    return kOk;
}

// Voice-changing and karaoke types: the layer passes the audio control, the entries name the
// context; both stand for the one native object.
int32_t SetEffect(const char* entry, void* h, int32_t type, int32_t lastType, int32_t State::*value) {
    Lock lock(Mutex());
    Record(entry, Handle{h}, type);
    if (auto r = Override(entry)) return *r;
    // Either handle will do, and lastType itself is still valid. A refused type leaves the
    // previous effect in place.
    if ((!IsAudio(h) && h != ContextHandle()) || type < 0 || type > lastType) return kInvalidArgument;
    S().*value = type;
    return kOk;
}

}  // namespace

extern "C" {

// Accepts the types 0 to 12, thirteen values in all.
int32_t ZavSDK_AVAudioCtrl_SetVoiceType(void* context, int32_t voiceType) {
    return SetEffect("ZavSDK_AVAudioCtrl_SetVoiceType", context, voiceType, 12, &State::voiceType);
}

// With INT32_MAX as the last type, just negative types are refused.
int32_t ZavSDK_AVAudioCtrl_SetKaraokeType(void* context, int32_t type) {
    return SetEffect("ZavSDK_AVAudioCtrl_SetKaraokeType", context, type, INT32_MAX, &State::karaokeType);
}

// Changes the device flag alone; sending has its own flag and is neither required nor switched
// here.
int32_t ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(void* avaudioctrl, int32_t enabled) {
    return SetFlag("ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice", avaudioctrl, enabled, &State::captureDevice);
}

int32_t ZavSDK_AVAudioCtrl_EnableAudioPlayDevice(void* avaudioctrl, int32_t enabled) {
    return SetFlag("ZavSDK_AVAudioCtrl_EnableAudioPlayDevice", avaudioctrl, enabled, &State::playDevice);
}

int32_t ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled", avaudioctrl, &State::captureDevice);
}

int32_t ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled", avaudioctrl, &State::playDevice);
}

// The callback may be null; the flag then changes without a completion.
int32_t ZavSDK_AVAudioCtrl_EnableAudioSend(void* avaudioctrl, int32_t enabled, ZavAudioCallbackFn callback) {
    return EnableStream("ZavSDK_AVAudioCtrl_EnableAudioSend", avaudioctrl, enabled, callback, &State::send);
}

int32_t ZavSDK_AVAudioCtrl_EnableAudioRecv(void* avaudioctrl, int32_t enabled, ZavAudioCallbackFn callback) {
    return EnableStream("ZavSDK_AVAudioCtrl_EnableAudioRecv", avaudioctrl, enabled, callback, &State::recv);
}

int32_t ZavSDK_AVAudioCtrl_IsAudioSendEnabled(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_IsAudioSendEnabled", avaudioctrl, &State::send);
}

int32_t ZavSDK_AVAudioCtrl_IsAudioRecvEnabled(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_IsAudioRecvEnabled", avaudioctrl, &State::recv);
}

int32_t ZavSDK_AVAudioCtrl_PauseAudio(void* avaudioctrl) {
    return Pause("ZavSDK_AVAudioCtrl_PauseAudio", avaudioctrl, true);
}

int32_t ZavSDK_AVAudioCtrl_ResumeAudio(void* avaudioctrl) {
    return Pause("ZavSDK_AVAudioCtrl_ResumeAudio", avaudioctrl, false);
}

// Answers the stored level whatever the capture, send or pause flags say; no entry here changes
// it.
int32_t ZavSDK_AVAudioCtrl_GetMicLevel(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_GetMicLevel", avaudioctrl, &State::micLevel);
}

// The volume is independent of the level that GetMicLevel reads.
int32_t ZavSDK_AVAudioCtrl_SetMicVolume(void* avaudioctrl, int32_t volume) {
    return SetVolume("ZavSDK_AVAudioCtrl_SetMicVolume", avaudioctrl, volume, &State::micVolume);
}

int32_t ZavSDK_AVAudioCtrl_GetMicVolume(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_GetMicVolume", avaudioctrl, &State::micVolume);
}

int32_t ZavSDK_AVAudioCtrl_GetSpeakerLevel(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_GetSpeakerLevel", avaudioctrl, &State::speakerLevel);
}

int32_t ZavSDK_AVAudioCtrl_SetSpeakerVolume(void* avaudioctrl, int32_t volume) {
    return SetVolume("ZavSDK_AVAudioCtrl_SetSpeakerVolume", avaudioctrl, volume, &State::speakerVolume);
}

int32_t ZavSDK_AVAudioCtrl_GetSpeakerVolume(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_GetSpeakerVolume", avaudioctrl, &State::speakerVolume);
}

int32_t ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(void* avaudioctrl, ZavAudioRouteChangeCallbackFn callback) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback", Handle{avaudioctrl}, callback);
    if (auto r = Override("ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback")) return *r;
    if (!IsAudio(avaudioctrl)) return kInvalidArgument;
    // Stores the function for later and calls nothing now. A new one replaces the old, and null
    // removes it.
    S().onRoute = callback;
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_GetVolumeByUin(void* avaudioctrl, const char* openId) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_GetVolumeByUin", Handle{avaudioctrl}, openId);
    if (auto r = Override("ZavSDK_AVAudioCtrl_GetVolumeByUin")) return *r;
    // Unlike the black-list entries, a null id is no error here but reads as volume 0, the same
    // answer as for an id without an entry.
    if (!IsAudio(avaudioctrl) || openId == nullptr) return 0;
    auto it = S().volumeByUin.find(std::string_view(openId));
    return it == S().volumeByUin.end() ? 0 : it->second;
}

// Separate from the accompaniment's loop-back, which has its own flag and entry.
int32_t ZavSDK_AVAudioCtrl_EnableLoopBack(void* avaudioctrl, int32_t enabled) {
    return SetFlag("ZavSDK_AVAudioCtrl_EnableLoopBack", avaudioctrl, enabled, &State::loopBack);
}

int32_t ZavSDK_AVAudioCtrl_AddAudioBlackList(void* avaudioctrl, const char* openId) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_AddAudioBlackList", Handle{avaudioctrl}, openId);
    if (auto r = Override("ZavSDK_AVAudioCtrl_AddAudioBlackList")) return *r;
    if (!IsAudio(avaudioctrl) || Empty(openId)) return kInvalidArgument;
    // The list is kept as data alone: GetVolumeByUin does not consult it, so a listed id still
    // reads its volume.
    S().blackList.insert(openId);
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_RemoveAudioBlackList(void* avaudioctrl, const char* openId) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_RemoveAudioBlackList", Handle{avaudioctrl}, openId);
    if (auto r = Override("ZavSDK_AVAudioCtrl_RemoveAudioBlackList")) return *r;
    if (!IsAudio(avaudioctrl) || Empty(openId)) return kInvalidArgument;
    // Removing an id that is not listed changes nothing and is still answered with kOk.
    if (auto it = S().blackList.find(std::string_view(openId)); it != S().blackList.end()) S().blackList.erase(it);
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_InitSpatializer(void* avaudioctrl, const char* modelPath) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_InitSpatializer", Handle{avaudioctrl}, modelPath);
    if (auto r = Override("ZavSDK_AVAudioCtrl_InitSpatializer")) return *r;
    if (!IsAudio(avaudioctrl) || Empty(modelPath)) return kInvalidArgument;
    // Keeps the path without opening the file. Being non-empty is what later lets
    // EnableSpatializer switch on.
    S().spatializerModel = modelPath;
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_EnableSpatializer(void* avaudioctrl, int32_t enabled, int32_t applyTeam) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_EnableSpatializer", Handle{avaudioctrl}, enabled, applyTeam);
    if (auto r = Override("ZavSDK_AVAudioCtrl_EnableSpatializer")) return *r;
    if (!IsAudio(avaudioctrl)) return kInvalidArgument;
    // 3D voice needs its model first.
    if (enabled && S().spatializerModel.empty()) return kFail;
    // Reached with a model set or when switching off, so turning it off works without
    // InitSpatializer.
    S().spatializer = enabled != 0;
    // Stored on every accepted call, also when the spatializer is being switched off.
    S().spatializerTeam = applyTeam != 0;
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_IsEnableSpatializer(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_IsEnableSpatializer", avaudioctrl, &State::spatializer);
}

int32_t ZavSDK_AVAudioCtrl_StartAccompany(void* avaudioctrl, const char* filePath, int32_t loopBack,
                                          int32_t loopCount, int32_t duckerTimeMs,
                                          ZavAccompanyFileCompleteHandlerFn callback) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_StartAccompany", Handle{avaudioctrl}, filePath, loopBack, loopCount, duckerTimeMs,
           callback);
    if (auto r = Override("ZavSDK_AVAudioCtrl_StartAccompany")) return *r;
    // A wrong handle gives the general code, while a bad path or a negative ducking time gives the
    // accompaniment's own code.
    if (!IsAudio(avaudioctrl)) return kInvalidArgument;
    if (Empty(filePath) || duckerTimeMs < 0) return kAccBadParam;
    State& s = S();
    // Starting over a running accompaniment replaces its file and callback and queues no
    // completion for the old one.
    s.accompanyFile = filePath;
    s.accompanyPlaying = true;
    s.accompanyPaused = false;
    // The same flag that EnableAccompanyLoopBack sets, so starting overwrites an earlier choice
    // made there.
    s.accompanyLoopBack = loopBack != 0;
    s.accompanyPlayed = 0;
    s.onAccompany = callback;
    // The loop count has no field of its own and no effect on playing; it is kept as text for
    // inspection.
    s.recorded["accompanyLoopCount"] = std::to_string(loopCount);
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_StopAccompany(void* avaudioctrl, int32_t duckerTimeMs) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_StopAccompany", Handle{avaudioctrl}, duckerTimeMs);
    if (auto r = Override("ZavSDK_AVAudioCtrl_StopAccompany")) return *r;
    if (!IsAudio(avaudioctrl)) return kInvalidArgument;
    State& s = S();
    // A second stop ends here, so one start leads to at most one completion from this entry.
    if (!s.accompanyPlaying) return kAccNotStarted;
    s.accompanyPlaying = false;
    s.accompanyPaused = false;
    // Stopped before its end: the completion says it did not finish.
    if (ZavAccompanyFileCompleteHandlerFn fn = s.onAccompany) {
        // Takes copies of the function and the path, because a new StartAccompany may change both
        // before the queue runs. The path pointer handed to fn is valid during that call.
        Queue(Kind::Other, [fn, file = s.accompanyFile] { fn(kOk, 0, file.c_str()); });
    }
    return kOk;
}

int32_t ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(void* avaudioctrl) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd", Handle{avaudioctrl});
    if (auto r = Override("ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd")) return *r;
    // A paused accompaniment still counts as playing and gives 0. With a wrong handle or nothing
    // started the answer is 1.
    return IsAudio(avaudioctrl) && S().accompanyPlaying ? 0 : 1;
}

int32_t ZavSDK_AVAudioCtrl_PauseAccompany(void* avaudioctrl) {
    return PauseAccompany("ZavSDK_AVAudioCtrl_PauseAccompany", avaudioctrl, true);
}

int32_t ZavSDK_AVAudioCtrl_ResumeAccompany(void* avaudioctrl) {
    return PauseAccompany("ZavSDK_AVAudioCtrl_ResumeAccompany", avaudioctrl, false);
}

// Sets accompanyPlay, which is not accompanyPlaying: starting, stopping and the play-end query do
// not look at it.
int32_t ZavSDK_AVAudioCtrl_EnableAccompanyPlay(void* avaudioctrl, int32_t enable) {
    return SetFlag("ZavSDK_AVAudioCtrl_EnableAccompanyPlay", avaudioctrl, enable, &State::accompanyPlay);
}

int32_t ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack(void* avaudioctrl, int32_t enable) {
    return SetFlag("ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack", avaudioctrl, enable, &State::accompanyLoopBack);
}

int32_t ZavSDK_AVAudioCtrl_SetAccompanyVolume(void* avaudioctrl, int32_t vol) {
    return SetVolume("ZavSDK_AVAudioCtrl_SetAccompanyVolume", avaudioctrl, vol, &State::accompanyVolume);
}

int32_t ZavSDK_AVAudioCtrl_GetAccompanyVolume(void* avaudioctrl) {
    return Read("ZavSDK_AVAudioCtrl_GetAccompanyVolume", avaudioctrl, &State::accompanyVolume);
}

uint32_t ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs(void* avaudioctrl) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs", Handle{avaudioctrl});
    // Overrides are signed, so a scripted -1 arrives as 4294967295.
    if (auto r = Override("ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs")) return static_cast<uint32_t>(*r);
    // The file name outlives StopAccompany, so the length can still be read after stopping; it is
    // 0 before the first start.
    return IsAudio(avaudioctrl) && !S().accompanyFile.empty() ? S().accompanyTotal : 0;
}

int32_t ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs(void* avaudioctrl, uint32_t timeMs) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs", Handle{avaudioctrl}, timeMs);
    if (auto r = Override("ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs")) return *r;
    if (!IsAudio(avaudioctrl)) return kInvalidArgument;
    // A paused accompaniment passes this check and can be moved.
    if (!S().accompanyPlaying) return kAccNotStarted;
    // The limit itself is allowed: with a total of 1000 ms, 1000 is stored and 1001 refused.
    if (timeMs > S().accompanyTotal) return kAccBadParam;
    S().accompanyPlayed = timeMs;
    return kOk;
}

uint32_t ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs(void* avaudioctrl) {
    Lock lock(Mutex());
    Record("ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs", Handle{avaudioctrl});
    if (auto r = Override("ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs")) return static_cast<uint32_t>(*r);
    // Stopping keeps the last position readable; the next StartAccompany sets it back to 0.
    return IsAudio(avaudioctrl) ? S().accompanyPlayed : 0;
}

}  // extern "C"
