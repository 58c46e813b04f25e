/*
 * Publishes the voice library's C entries to scripts as functions of one class. Entries whose C
 * signature suits scripts are registered directly; the others pass through adapters that turn
 * booleans into 0 or 1, check buffer lengths and route callbacks. A callback travels in two
 * halves: Route stores the script function in its slot and gives the library a plain relay
 * function, and later the library calls that relay, which converts the C arguments and lets
 * Deliver call the stored function. The slots are shared by the whole process and have no lock, so
 * script calls and the poll belong on one thread.
 */
#include "voice/ZavNativeWrap.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CLogger.h"
#include "lunex/Delegate.h"
#include "lunex/Exceptions.h"
#include "lunex/Wrap.h"
#include "voice/ZavCallbacks.h"

namespace {

using N = QuorrelMobileGaming::ZavNative;
using Bytes = std::vector<std::uint8_t>;
using Floats = std::vector<float>;

// The voice callback types.
using namespace QuorrelMobileGaming;
using QuorrelMobileGaming::detail::Str;

// --- One slot per callback kind and its relay ----------------------------------------------------

template <class D>
D& Slot() {
    // One instance per callback type, made empty on first use. Route, Deliver and
    // ForgetScriptCallbacks all reach the same object through the returned reference.
    static D d;
    return d;
}

// Calls the script callback of kind D, if one is stored. Nothing may leave a relay: the library
// called it from its poll, and a failing script must not end the delivery of the others.
template <class D, class... A>
void Deliver(const A&... args) {
    const D d = Slot<D>();  // a copy: the callback may store another one of its kind
    // An empty slot is a normal case: the library may still hold the relay after
    // ForgetScriptCallbacks has cleared the slot, and its call then ends here.
    if (!d) return;
    try {
        d(args...);
    } catch (const std::exception& e) {
        // Logs the callback's type name, because the relay knows only the kind and not which
        // script function was stored.
        Framework::CLogger::LogError(std::string("ZavNative: the script callback ") + D::StaticType().FullName() +
                                     " failed: " + e.what());
    } catch (...) {
        // Catches what does not derive from std::exception too; otherwise it would unwind into the
        // C library that called the relay.
        Framework::CLogger::LogError(std::string("ZavNative: the script callback ") + D::StaticType().FullName() +
                                     " failed");
    }
}

// Serves both Start and ChangeRoomType. They share one slot, so the function passed with the later
// of the two calls receives the results of both.
void OnCallback(int32_t result, const char* info) { Deliver<ZavCallback>(result, Str(info)); }
void OnEnterRoom(int32_t result, const char* info) { Deliver<ZavEnterRoomComplete>(result, Str(info)); }
void OnExitRoom() { Deliver<ZavExitRoomComplete>(); }
void OnDisconnect(int32_t result, const char* info) { Deliver<ZavRoomDisconnect>(result, Str(info)); }
// Copies the library's ids into strings the script can keep after the call. A null array gives a
// null list, which differs from the empty list that a count of 0 gives. A null entry becomes "" so
// that positions and length still match: the ids "a" and null with count 2 arrive as "a" and "".
void OnEndpoints(int32_t eventID, int32_t count, const char* const* ids) {
    lunex::ArrayPtr<std::string> list;
    if (ids != nullptr) {
        list = std::make_shared<std::vector<std::string>>();
        for (int32_t i = 0; i < count; ++i) list->push_back(ids[i] ? ids[i] : "");
    }
    Deliver<ZavEndpointsUpdateInfo>(eventID, count, list);
}
void OnRoomType(int32_t roomtype) { Deliver<ZavOnRoomTypeChangedEvent>(roomtype); }
// The C flag becomes a boolean here: 0 is false and any other value is true.
void OnDeviceState(int32_t deviceType, const char* deviceId, int32_t openOrClose) {
    Deliver<ZavOnDeviceStateChangedEvent>(deviceType, Str(deviceId), openOrClose != 0);
}
void OnAudioReady() { Deliver<ZavAudioReadyCallback>(); }
// Serves both EnableAudioSend and EnableAudioRecv through one slot. The callback receives no sign
// of which of the two it answers, only the flag, the result and the text.
void OnAudio(int32_t enabled, int32_t result, const char* info) {
    Deliver<ZavAudioCallback>(enabled != 0, result, Str(info));
}
void OnRoute(int32_t code) { Deliver<ZavAudioRouteChangeCallback>(code); }
void OnAccompany(int32_t code, int32_t finished, const char* path) {
    Deliver<ZavAccompanyFileCompleteHandler>(code, finished != 0, Str(path));
}
void OnRecord(int32_t code, const char* path) { Deliver<ZavRecordFileCompleteCallback>(code, Str(path)); }
void OnUpload(int32_t code, const char* path, const char* id) {
    Deliver<ZavUploadFileCompleteCallback>(code, Str(path), Str(id));
}
void OnDownload(int32_t code, const char* path, const char* id) {
    Deliver<ZavDownloadFileCompleteCallback>(code, Str(path), Str(id));
}
void OnPlay(int32_t code, const char* path) { Deliver<ZavPlayFileCompleteCallback>(code, Str(path)); }
void OnSpeechToText(int32_t code, const char* id, const char* text) {
    Deliver<ZavSpeechToTextCallback>(code, Str(id), Str(text));
}
// The library passes the path before the id; the callback type takes the id first.
void OnStreaming(int32_t code, const char* path, const char* id, const char* text) {
    Deliver<ZavStreamingRecognitionCallback>(code, Str(id), Str(path), Str(text));
}

// Stores a script callback in its kind's slot and gives the library that kind's relay, or no
// callback for nil.
template <class D, class Fn>
Fn Route(const D& d, Fn relay) {
    // The slot is filled while the library call's arguments are still being evaluated, so a
    // callback raised inside that very call already finds the new function. It also stays filled
    // when the library then returns an error. Passing nil empties the slot and hands the library a
    // null pointer.
    Slot<D>() = d;
    return d ? relay : nullptr;
}

// --- Adapters: script values to the C conventions ----------------------------------------------

[[noreturn]] void InvalidArguments(const char* entry) {
    // Uses the same wording as the error for a call whose arguments do not fit the signature, so
    // scripts see one kind of failure for both.
    throw lunex::LuaException(std::string("invalid arguments to method: QuorrelMobileGaming.ZavNative.") + entry);
}

// A byte buffer with an explicit length: the library reads len bytes, so they must be there.
const std::uint8_t* Checked(const char* entry, const Bytes& bytes, int32_t len) {
    // The length may be shorter than the buffer but not longer: with 16 bytes, a length of 10
    // passes and the library is told 10, while 20 or -1 throws before any library call.
    if (len < 0 || static_cast<std::size_t>(len) > bytes.size()) InvalidArguments(entry);
    // An empty buffer gets this far only with length 0. It is passed as null because data() of an
    // empty vector need not be a usable pointer.
    return bytes.empty() ? nullptr : bytes.data();
}

// The same check for float arrays; len counts floats, not bytes.
const float* Checked(const char* entry, const Floats& floats, int32_t len) {
    if (len < 0 || static_cast<std::size_t>(len) > floats.size()) InvalidArguments(entry);
    return floats.empty() ? nullptr : floats.data();
}

// Turns an entry's integer answer into a boolean. Lua treats the number 0 as true, so a script
// testing the raw result would take "off" for "on". The entry is a template argument, which gives
// each one its own plain function that can be registered.
template <int32_t (*F)(void*)>
bool IsOn(void* h) {
    return F(h) != 0;
}

// The opposite direction of IsOn: a script boolean becomes the 1 or 0 that the C entry takes, and
// the library's status code is returned unchanged.
template <int32_t (*F)(void*, int32_t)>
int32_t Switch(void* h, bool on) {
    return F(h, on ? 1 : 0);
}

void SetLogLevel(void* h, int32_t level, bool enableWrite, bool enablePrint) {
    ZavSDK_AVContext_SetLogLevel(h, level, enableWrite ? 1 : 0, enablePrint ? 1 : 0);
}

int32_t Start(void* h, const char* sdkAppId, const char* openId, ZavCallback callback) {
    return ZavSDK_AVContext_Start(h, sdkAppId, openId, Route(callback, &OnCallback));
}

// Replaces seven slots in one call. A nil among the callbacks clears that kind's slot and leaves
// the library without a callback for it, so a script that wants to keep an earlier function has to
// pass it again.
int32_t EnterRoom(void* h, const char* roomID, const Bytes& authBuffer, int32_t authBufferLen, int32_t roomtype,
                  int32_t teamId, int32_t audioMode, ZavEnterRoomComplete enter, ZavExitRoomComplete exit,
                  ZavRoomDisconnect disconnect, ZavEndpointsUpdateInfo endpoints, ZavOnRoomTypeChangedEvent roomType,
                  ZavOnDeviceStateChangedEvent deviceState, ZavAudioReadyCallback audioReady) {
    // Checked before the call expression, so a bad length throws while the slots still hold their
    // earlier callbacks.
    const std::uint8_t* bytes = Checked("ZavSDK_AVContext_EnterRoom", authBuffer, authBufferLen);
    return ZavSDK_AVContext_EnterRoom(h, roomID, bytes, authBufferLen, roomtype, teamId, audioMode,
                                      Route(enter, &OnEnterRoom), Route(exit, &OnExitRoom),
                                      Route(disconnect, &OnDisconnect), Route(endpoints, &OnEndpoints),
                                      Route(roomType, &OnRoomType), Route(deviceState, &OnDeviceState),
                                      Route(audioReady, &OnAudioReady));
}

int32_t ChangeRoomType(void* h, int32_t roomtype, ZavCallback callback) {
    return ZavSDK_AVRoom_ChangeRoomType(h, roomtype, Route(callback, &OnCallback));
}

// One len covers all four arrays, so each must hold at least that many floats. With len 3, four
// arrays of 3 pass, but an up array of 2 throws and the library is not called.
int32_t UpdateSelfPosition(void* h, const Floats& position, const Floats& forward, const Floats& right,
                           const Floats& up, int32_t len) {
    constexpr const char* entry = "ZavSDK_AVRoom_UpdateSelfPosition";
    const float* p = Checked(entry, position, len);
    const float* f = Checked(entry, forward, len);
    const float* r = Checked(entry, right, len);
    const float* u = Checked(entry, up, len);
    return ZavSDK_AVRoom_UpdateSelfPosition(h, p, f, r, u, len);
}

int32_t EnableAudioSend(void* h, bool enabled, ZavAudioCallback callback) {
    return ZavSDK_AVAudioCtrl_EnableAudioSend(h, enabled ? 1 : 0, Route(callback, &OnAudio));
}

int32_t EnableAudioRecv(void* h, bool enabled, ZavAudioCallback callback) {
    return ZavSDK_AVAudioCtrl_EnableAudioRecv(h, enabled ? 1 : 0, Route(callback, &OnAudio));
}

int32_t SetAudioRouteChangeCallback(void* h, ZavAudioRouteChangeCallback callback) {
    return ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(h, Route(callback, &OnRoute));
}

int32_t EnableSpatializer(void* h, bool enabled, bool applyTeam) {
    return ZavSDK_AVAudioCtrl_EnableSpatializer(h, enabled ? 1 : 0, applyTeam ? 1 : 0);
}

int32_t StartAccompany(void* h, const char* filePath, bool loopBack, int32_t loopCount, int32_t duckerTimeMs,
                       ZavAccompanyFileCompleteHandler callback) {
    return ZavSDK_AVAudioCtrl_StartAccompany(h, filePath, loopBack ? 1 : 0, loopCount, duckerTimeMs,
                                             Route(callback, &OnAccompany));
}

int32_t StartRecording(void* h, const char* filePath, ZavRecordFileCompleteCallback callback) {
    return ZavSDK_PTT_StartRecording(h, filePath, Route(callback, &OnRecord));
}

// Stores no callback; the adapter exists for the length check and the conversion of the buffer to
// a pointer.
int32_t ApplyPTTAuthbuffer(void* h, const Bytes& authBuffer, int32_t authBufferLen) {
    const std::uint8_t* bytes = Checked("ZavSDK_PTT_ApplyPTTAuthbuffer", authBuffer, authBufferLen);
    return ZavSDK_PTT_ApplyPTTAuthbuffer(h, bytes, authBufferLen);
}

int32_t UploadRecordedFile(void* h, const char* filePath, ZavUploadFileCompleteCallback callback) {
    return ZavSDK_PTT_UploadRecordedFile(h, filePath, Route(callback, &OnUpload));
}

// The id comes before the path in this call, while the completion callback receives the path
// before the id (see OnDownload).
int32_t DownloadRecordedFile(void* h, const char* fileID, const char* filePath,
                             ZavDownloadFileCompleteCallback callback) {
    return ZavSDK_PTT_DownloadRecordedFile(h, fileID, filePath, Route(callback, &OnDownload));
}

int32_t StartPlayFile(void* h, const char* filePath, ZavPlayFileCompleteCallback callback) {
    return ZavSDK_PTT_StartPlayFile(h, filePath, Route(callback, &OnPlay));
}

int32_t SpeechToText(void* h, const char* fileID, const char* language, const char* translateLanguage,
                     ZavSpeechToTextCallback callback) {
    return ZavSDK_PTT_SpeechToText(h, fileID, language, translateLanguage, Route(callback, &OnSpeechToText));
}

// The script function gets the code, id, path and text in the order OnStreaming arranges, not in
// the library's order.
int32_t StartRecordingWithStreamingRecognition(void* h, const char* filePath, const char* language,
                                               ZavStreamingRecognitionCallback callback) {
    return ZavSDK_PTT_StartRecordingWithStreamingRecognition(h, filePath, language, Route(callback, &OnStreaming));
}

}  // namespace

// The slots are static and would otherwise keep their script functions until the process ends. The
// library is not told: it keeps its relays, and these find an empty slot and do nothing until a
// script passes a callback again. The list is written by hand, so a new callback kind needs a line
// here as well as its relay.
void QuorrelMobileGaming_ZavNativeWrap::ForgetScriptCallbacks() {
    Slot<ZavCallback>() = nullptr;
    Slot<ZavEnterRoomComplete>() = nullptr;
    Slot<ZavExitRoomComplete>() = nullptr;
    Slot<ZavRoomDisconnect>() = nullptr;
    Slot<ZavEndpointsUpdateInfo>() = nullptr;
    Slot<ZavOnRoomTypeChangedEvent>() = nullptr;
    Slot<ZavOnDeviceStateChangedEvent>() = nullptr;
    Slot<ZavAudioReadyCallback>() = nullptr;
    Slot<ZavAudioCallback>() = nullptr;
    Slot<ZavAudioRouteChangeCallback>() = nullptr;
    Slot<ZavAccompanyFileCompleteHandler>() = nullptr;
    Slot<ZavRecordFileCompleteCallback>() = nullptr;
    Slot<ZavUploadFileCompleteCallback>() = nullptr;
    Slot<ZavDownloadFileCompleteCallback>() = nullptr;
    Slot<ZavPlayFileCompleteCallback>() = nullptr;
    Slot<ZavSpeechToTextCallback>() = nullptr;
    Slot<ZavStreamingRecognitionCallback>() = nullptr;
}

void QuorrelMobileGaming_ZavNativeWrap::Register(lunex::LuaState& L) {
    L.OpenClass(N::StaticType());
    // One signature per entry; a call that does not fit it raises "invalid arguments to method: ...".
#define KIV_ENTRY(Name, Function) L.AddFunction(#Name, lunex::Overloads<N, #Name, Function>)
// For entries that need no adapter: the script name and the library's global function are the same
// identifier, so the two cannot drift apart.
#define KIV_RAW(Name) KIV_ENTRY(Name, &::Name)
    // Library-wide.
    KIV_RAW(ZavSDK_Poll);
    KIV_RAW(ZavSDK_GetSDKVersion);
    KIV_RAW(ZavSDK_SetAppVersion);
    // Context.
    KIV_ENTRY(ZavSDK_AVContext_SetTestEnv, &Switch<&ZavSDK_AVContext_SetTestEnv>);
    KIV_RAW(ZavSDK_AVContext_GetInstance);
    KIV_ENTRY(ZavSDK_AVContext_SetLogLevel, &SetLogLevel);
    KIV_RAW(ZavSDK_AVContext_SetLogPath);
    KIV_ENTRY(ZavSDK_AVContext_IsContextStarted, &IsOn<&ZavSDK_AVContext_IsContextStarted>);
    KIV_ENTRY(ZavSDK_AVContext_Start, &Start);
    KIV_RAW(ZavSDK_AVContext_Stop);
    KIV_RAW(ZavSDK_AVContext_Destroy);
    KIV_ENTRY(ZavSDK_AVContext_IsRoomEntered, &IsOn<&ZavSDK_AVContext_IsRoomEntered>);
    // Goes through the adapter for the buffer check and the seven callbacks; the handle, room id,
    // room type, team and audio mode are passed on as given.
    KIV_ENTRY(ZavSDK_AVContext_EnterRoom, &EnterRoom);
    KIV_RAW(ZavSDK_AVContext_ExitRoom);
    KIV_RAW(ZavSDK_AVContext_SetAdvanceParams);
    KIV_RAW(ZavSDK_AVContext_GetRoom);
    KIV_RAW(ZavSDK_AVContext_GetAudioCtrl);
    KIV_RAW(ZavSDK_AVContext_SetRecvMixStreamCount);
    // Room.
    KIV_RAW(ZavSDK_AVRoom_GetQualityTips);
    KIV_ENTRY(ZavSDK_AVRoom_ChangeRoomType, &ChangeRoomType);
    KIV_RAW(ZavSDK_AVRoom_GetRoomType);
    KIV_RAW(ZavSDK_AVRoom_ChangeGameAudioMode);
    KIV_RAW(ZavSDK_AVRoom_UpdateAudioRecvRange);
    KIV_ENTRY(ZavSDK_AVRoom_UpdateSelfPosition, &UpdateSelfPosition);
    // Audio control.
    KIV_RAW(ZavSDK_AVAudioCtrl_SetVoiceType);
    KIV_RAW(ZavSDK_AVAudioCtrl_SetKaraokeType);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice, &Switch<&ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice>);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableAudioPlayDevice, &Switch<&ZavSDK_AVAudioCtrl_EnableAudioPlayDevice>);
    // This and the next entry skip IsOn, so scripts receive the library's own return value rather
    // than one converted to a boolean.
    KIV_RAW(ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled);
    KIV_RAW(ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableAudioSend, &EnableAudioSend);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableAudioRecv, &EnableAudioRecv);
    KIV_RAW(ZavSDK_AVAudioCtrl_IsAudioSendEnabled);
    KIV_RAW(ZavSDK_AVAudioCtrl_IsAudioRecvEnabled);
    KIV_RAW(ZavSDK_AVAudioCtrl_PauseAudio);
    KIV_RAW(ZavSDK_AVAudioCtrl_ResumeAudio);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetMicLevel);
    KIV_RAW(ZavSDK_AVAudioCtrl_SetMicVolume);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetMicVolume);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetSpeakerLevel);
    KIV_RAW(ZavSDK_AVAudioCtrl_SetSpeakerVolume);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetSpeakerVolume);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback, &SetAudioRouteChangeCallback);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetVolumeByUin);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableLoopBack, &Switch<&ZavSDK_AVAudioCtrl_EnableLoopBack>);
    KIV_RAW(ZavSDK_AVAudioCtrl_AddAudioBlackList);
    KIV_RAW(ZavSDK_AVAudioCtrl_RemoveAudioBlackList);
    KIV_RAW(ZavSDK_AVAudioCtrl_InitSpatializer);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableSpatializer, &EnableSpatializer);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_IsEnableSpatializer, &IsOn<&ZavSDK_AVAudioCtrl_IsEnableSpatializer>);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_StartAccompany, &StartAccompany);
    KIV_RAW(ZavSDK_AVAudioCtrl_StopAccompany);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd, &IsOn<&ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd>);
    KIV_RAW(ZavSDK_AVAudioCtrl_PauseAccompany);
    KIV_RAW(ZavSDK_AVAudioCtrl_ResumeAccompany);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableAccompanyPlay, &Switch<&ZavSDK_AVAudioCtrl_EnableAccompanyPlay>);
    KIV_ENTRY(ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack, &Switch<&ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack>);
    KIV_RAW(ZavSDK_AVAudioCtrl_SetAccompanyVolume);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetAccompanyVolume);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs);
    KIV_RAW(ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs);
    KIV_RAW(ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs);
    // Voice messages.
    KIV_RAW(ZavSDK_PTT_GetInstance);
    KIV_RAW(ZavSDK_PTT_SetAppInfo);
    KIV_RAW(ZavSDK_PTT_SetMaxMessageLength);
    KIV_ENTRY(ZavSDK_PTT_StartRecording, &StartRecording);
    KIV_RAW(ZavSDK_PTT_GetRecordingLevel);
    KIV_RAW(ZavSDK_PTT_StopRecording);
    KIV_RAW(ZavSDK_PTT_CancelRecording);
    KIV_ENTRY(ZavSDK_PTT_ApplyPTTAuthbuffer, &ApplyPTTAuthbuffer);
    KIV_ENTRY(ZavSDK_PTT_UploadRecordedFile, &UploadRecordedFile);
    KIV_ENTRY(ZavSDK_PTT_DownloadRecordedFile, &DownloadRecordedFile);
    KIV_ENTRY(ZavSDK_PTT_StartPlayFile, &StartPlayFile);
    KIV_RAW(ZavSDK_PTT_GetPlayingLevel);
    KIV_RAW(ZavSDK_PTT_StopPlayFile);
    KIV_RAW(ZavSDK_PTT_GetFileSize);
    KIV_RAW(ZavSDK_PTT_GetVoiceFileDuration);
    KIV_ENTRY(ZavSDK_PTT_SpeechToText, &SpeechToText);
    KIV_ENTRY(ZavSDK_PTT_StartRecordingWithStreamingRecognition, &StartRecordingWithStreamingRecognition);
#undef KIV_RAW
#undef KIV_ENTRY
    L.AddFunction("New", lunex::Ctor<N>);
    L.AddFunction("__tostring", lunex::ToString);
    // The null setter makes the name read-only for scripts; the member is constexpr and could not
    // be assigned.
    L.AddVariable("MyLibName", lunex::Getter<&N::MyLibName>, nullptr);
    L.CloseClass();
}
