// The stand-in's library-wide, authentication, context and room entries.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sdk/vmxsdk/StandIn.h"

using namespace vmx;

namespace {

using Lock = std::lock_guard<std::mutex>;

// The message that the authentication buffer signs: the app id (4 bytes, big-endian), then each
// id as a 4-byte big-endian length and its bytes, so that no two inputs give the same message.
std::string AuthMessage(int32_t appId, const char* roomID, const char* openID) {
    std::string m;
    // The shift runs from 24 down to 0, so the highest byte goes first: 1400, which is 0x578,
    // becomes 00 00 05 78.
    auto put32 = [&m](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    put32(static_cast<std::uint32_t>(appId));
    // The room id comes before the open id, and strlen needs both to be non-null, which the caller
    // checks first. Ids "ab" and "c" give 2, "ab", 1, "c", while "a" and "bc" give 1, "a", 2,
    // "bc", so moving a character across the boundary changes the signed bytes.
    for (const char* s : {roomID, openID}) {
        const std::size_t n = std::strlen(s);
        put32(static_cast<std::uint32_t>(n));
        m.append(s, n);
    }
    return m;
}

// The entries that only record one number for their handle.
int32_t RecordNumber(const char* entry, void* h, void* expected, int32_t value, const char* key, bool negativeOk) {
    Lock lock(Mutex());
    // Recording comes before the checks, so a refused call is recorded too.
    Record(entry, Handle{h}, value);
    // An answer set by a test returns here, before the checks and the store, so the number kept
    // under the key stays as it was.
    if (auto r = Override(entry)) return *r;
    // With negativeOk false, -1 is refused while 0 is still accepted and stored as "0".
    if (h != expected || (value < 0 && !negativeOk)) return kInvalidArgument;
    S().recorded[key] = std::to_string(value);
    return kOk;
}

}  // namespace

extern "C" {

// --- Library-wide ---------------------------------------------------------------------------

const char* ZavSDK_GetSDKVersion(void) {
    Lock lock(Mutex());
    Record("ZavSDK_GetSDKVersion");
    // The pointer leads into the string held by the state and outlives the lock, so it is good
    // only until that string changes. Null means that no version is set.
    return S().version ? S().version->c_str() : nullptr;
}

void ZavSDK_SetAppVersion(const char* sAppVersion) {
    Lock lock(Mutex());
    Record("ZavSDK_SetAppVersion", sAppVersion);
    S().recorded["appVersion"] = Copy(sAppVersion);
}

// --- Authentication buffer ------------------------------------------------------------------

int32_t ZavSDK_AuthBuffer_GenAuthBuffer(int32_t appId, const char* roomID, const char* openID, const char* key,
                                        uint8_t* retAuthBuff, int32_t buffLength) {
    Lock lock(Mutex());
    // The key never reaches the log, the state or any output: it only keys the MAC.
    Record("ZavSDK_AuthBuffer_GenAuthBuffer", appId, roomID, openID, Secret{}, Bytes{retAuthBuff, buffLength},
           buffLength);
    // This stays 0, and the caller's buffer stays untouched, when an argument is refused or the
    // HMAC call fails.
    int32_t used = 0;
    // Room and open id are refused only when null: an empty id still signs, as its zero length is
    // part of the message.
    if (roomID != nullptr && openID != nullptr && !Empty(key) && retAuthBuff != nullptr && buffLength > 0) {
        const std::string message = AuthMessage(appId, roomID, openID);
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int macLength = 0;
        if (HMAC(EVP_sha256(), key, static_cast<int>(std::strlen(key)),
                 reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &macLength) != nullptr) {
            // SHA-256 gives 32 bytes. A buffer of 64 receives all 32 and the result is 32; a
            // buffer of 16 receives the first 16 and the result is 16.
            used = std::min<int32_t>(static_cast<int32_t>(macLength), buffLength);
            std::memcpy(retAuthBuff, mac, static_cast<std::size_t>(used));
        }
        // A plain memset of a local about to go out of scope could be optimised away;
        // OPENSSL_cleanse is not. It runs whether or not the HMAC succeeded.
        OPENSSL_cleanse(mac, sizeof mac);
    }
    // The override is asked only after the buffer is written, so a test's answer replaces the
    // returned number but not the bytes. Most other entries ask before doing their work.
    if (auto r = Override("ZavSDK_AuthBuffer_GenAuthBuffer")) return *r;
    return used;
}

// --- Context --------------------------------------------------------------------------------

void* ZavSDK_AVContext_GetInstance(void) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_GetInstance");
    return ContextHandle();
}

int32_t ZavSDK_AVContext_SetTestEnv(void* appchannel, int32_t test) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_SetTestEnv", Handle{appchannel}, test);
    if (auto r = Override("ZavSDK_AVContext_SetTestEnv")) return *r;
    if (appchannel != ContextHandle()) return kInvalidArgument;
    // Any non-zero value is stored as "1", so a test value of 5 reads back the same as 1.
    S().recorded["testEnv"] = test ? "1" : "0";
    return kOk;
}

void ZavSDK_AVContext_SetLogLevel(void* avcontext, int32_t logLevel, int32_t enableWrite, int32_t enablePrint) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_SetLogLevel", Handle{avcontext}, logLevel, enableWrite, enablePrint);
    // With no result to return, a foreign handle is simply ignored once the call has been
    // recorded.
    if (avcontext != ContextHandle()) return;
    S().recorded["logLevel"] = std::to_string(logLevel);
    S().recorded["logWrite"] = enableWrite ? "1" : "0";
    S().recorded["logPrint"] = enablePrint ? "1" : "0";
}

void ZavSDK_AVContext_SetLogPath(void* avcontext, const char* logDir) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_SetLogPath", Handle{avcontext}, logDir);
    if (avcontext != ContextHandle()) return;
    S().recorded["logPath"] = Copy(logDir);
}

int32_t ZavSDK_AVContext_IsContextStarted(void* avcontext) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_IsContextStarted", Handle{avcontext});
    if (auto r = Override("ZavSDK_AVContext_IsContextStarted")) return *r;
    // The && binds tighter than the ?:, so 1 needs both the right handle and a delivered start.
    // Between a successful Start and its queued completion the answer is still 0.
    return avcontext == ContextHandle() && S().started ? 1 : 0;
}

// Only accepts the start: kOk means that a completion is queued. The context counts as started
// once that completion has run, and the callback follows it.
int32_t ZavSDK_AVContext_Start(void* avcontext, const char* sdkAppId, const char* openId, ZavCallbackFn callback) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_Start", Handle{avcontext}, sdkAppId, openId, callback);
    if (auto r = Override("ZavSDK_AVContext_Start")) return *r;
    if (avcontext != ContextHandle() || Empty(sdkAppId) || Empty(openId)) return kInvalidArgument;
    // A start that is pending and one already delivered are refused alike. StopLocked clears both
    // flags, after which a new start is accepted.
    if (S().started || S().startPending) return kRepetitive;
    S().startPending = true;
    S().sdkAppId = sdkAppId;
    S().openId = openId;
    // The kind matters: StopLocked finds an undelivered start by Kind::Start and removes it.
    Queue(Kind::Start, [callback] {
        {
            // The lock covers only the flag changes and is released before the callback, which may
            // call entries that take the same non-recursive mutex. For the same reason the queued
            // function must run without the mutex held.
            Lock inner(Mutex());
            S().startPending = false;
            S().started = true;
        }
        // A null callback is allowed; the flags have changed by then all the same.
        if (callback) callback(kOk, "");
    });
    return kOk;
}

namespace {

// Stops the context: a start or an entry not yet delivered is dropped, the room is left silently.
void StopLocked() {
    // The caller must already hold the mutex, as this function takes no lock itself.
    State& s = S();
    // Clearing the flags alone would not do: a Start item left in the queue would later set
    // started back to true, and an Enter item could do the same to entered. Items of Kind::Other
    // stay queued.
    std::erase_if(s.queue, [](const Queued& q) { return q.kind == Kind::Start || q.kind == Kind::Enter; });
    s.started = false;
    s.startPending = false;
    s.entered = false;
    s.entering = false;
    s.sdkAppId.clear();
    s.openId.clear();
}

// Stop and Destroy: the context's handle stays valid, so both only stop it.
int32_t Stop(const char* entry, void* avcontext) {
    Lock lock(Mutex());
    // The entry name is passed in so that Stop and Destroy are recorded and overridden separately
    // although they share this body.
    Record(entry, Handle{avcontext});
    if (auto r = Override(entry)) return *r;
    if (avcontext != ContextHandle()) return kInvalidArgument;
    // There is no check for a running context, so stopping one that was never started also answers
    // kOk.
    StopLocked();
    return kOk;
}

}  // namespace

int32_t ZavSDK_AVContext_Stop(void* avcontext) { return Stop("ZavSDK_AVContext_Stop", avcontext); }

int32_t ZavSDK_AVContext_Destroy(void* avcontext) { return Stop("ZavSDK_AVContext_Destroy", avcontext); }

int32_t ZavSDK_AVContext_IsRoomEntered(void* avcontext) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_IsRoomEntered", Handle{avcontext});
    if (auto r = Override("ZavSDK_AVContext_IsRoomEntered")) return *r;
    // Entered turns true when a successful entry is delivered, not when EnterRoom returns, and
    // turns false when the exit completion runs or the context stops.
    return avcontext == ContextHandle() && S().entered ? 1 : 0;
}

int32_t ZavSDK_AVContext_EnterRoom(void* avcontext, const char* roomID, const uint8_t* authBuffer,
                                   int32_t authBufferLen, int32_t roomtype, int32_t teamId, int32_t audioMode,
                                   ZavEnterRoomCompleteFn enterRoomComplete, ZavExitRoomCompleteFn exitRoomComplete,
                                   ZavRoomDisconnectFn roomDisconnect, ZavEndpointsUpdateInfoFn endpointsUpdateInfo,
                                   ZavOnRoomTypeChangedEventFn onRoomtypeChangeEvent,
                                   ZavOnDeviceStateChangedEventFn onDeviceStateChangedEvent,
                                   ZavAudioReadyCallbackFn audioReadyCallback) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_EnterRoom", Handle{avcontext}, roomID, Bytes{authBuffer, authBufferLen}, authBufferLen,
           roomtype, teamId, audioMode, enterRoomComplete, exitRoomComplete, roomDisconnect, endpointsUpdateInfo,
           onRoomtypeChangeEvent, onDeviceStateChangedEvent, audioReadyCallback);
    if (auto r = Override("ZavSDK_AVContext_EnterRoom")) return *r;
    // The authentication buffer only has to be present with a positive length; this check does not
    // look at its bytes.
    if (avcontext != ContextHandle() || Empty(roomID) || authBuffer == nullptr || authBufferLen <= 0) {
        return kInvalidArgument;
    }
    State& s = S();
    // The order decides the code: a stopped context answers kContextNotStarted first, then a
    // pending entry gives kRepetitive, then a room already entered gives kHasInTheState.
    if (!s.started) return kContextNotStarted;
    if (s.entering) return kRepetitive;
    if (s.entered) return kHasInTheState;
    s.entering = true;
    // The callbacks go into the state before the completion is queued, because that completion
    // reads onEnter from there, and ExitRoom's completion later reads onExit.
    s.onEnter = enterRoomComplete;
    s.onExit = exitRoomComplete;
    s.onDisconnect = roomDisconnect;
    s.onEndpoints = endpointsUpdateInfo;
    s.onRoomType = onRoomtypeChangeEvent;
    s.onDeviceState = onDeviceStateChangedEvent;
    s.onAudioReady = audioReadyCallback;
    s.recorded["roomID"] = roomID;
    s.recorded["teamId"] = std::to_string(teamId);
    s.recorded["audioMode"] = std::to_string(audioMode);
    // The result and info are copied now, so a later change of enterResult or enterInfo affects
    // only later calls, not this pending one.
    Queue(Kind::Enter, [roomtype, result = s.enterResult, info = s.enterInfo] {
        ZavEnterRoomCompleteFn fn;
        {
            Lock inner(Mutex());
            State& st = S();
            // Cleared on failure too, so that a failed entry can be tried again instead of
            // answering kRepetitive for good.
            st.entering = false;
            if (result == kOk) {
                st.entered = true;
                // A fixed room type wins over the requested one; otherwise the requested type
                // takes effect only on success.
                if (!st.roomTypeFixed) st.roomType = roomtype;
            }
            // Copied under the lock and called after it is released, so the callback can call
            // other entries.
            fn = st.onEnter;
        }
        if (fn) fn(result, info.c_str());
    });
    return kOk;
}

int32_t ZavSDK_AVContext_ExitRoom(void* avcontext) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_ExitRoom", Handle{avcontext});
    if (auto r = Override("ZavSDK_AVContext_ExitRoom")) return *r;
    if (avcontext != ContextHandle()) return kInvalidArgument;
    // A pending entry does not count: exiting before its completion has run answers kRoomNotExist.
    if (!S().entered) return kRoomNotExist;
    // The room still counts as entered after this returns, until the queued function runs. The
    // exit callback is the one handed to EnterRoom, as this entry takes none.
    Queue(Kind::Other, [] {
        ZavExitRoomCompleteFn fn;
        {
            Lock inner(Mutex());
            S().entered = false;
            fn = S().onExit;
        }
        if (fn) fn();
    });
    return kOk;
}

int32_t ZavSDK_AVContext_SetAdvanceParams(void* avptt, const char* KeyCode, const char* value) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_SetAdvanceParams", Handle{avptt}, KeyCode, value);
    if (auto r = Override("ZavSDK_AVContext_SetAdvanceParams")) return *r;
    // The layer passes the context; the message object names the same native context.
    if ((avptt != ContextHandle() && avptt != PttHandle()) || Empty(KeyCode)) return kInvalidArgument;
    // The prefix keeps these keys apart from the fixed ones: a KeyCode of "teamId" is stored as
    // "advance:teamId" and leaves the "teamId" from EnterRoom alone. Setting a key again
    // overwrites its value.
    S().recorded["advance:" + std::string(KeyCode)] = Copy(value);
    return kOk;
}

void* ZavSDK_AVContext_GetRoom(void* avcontext) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_GetRoom", Handle{avcontext});
    // Only the handle decides: the room handle is given out even before the context is started or
    // a room entered.
    return avcontext == ContextHandle() ? RoomHandle() : nullptr;
}

void* ZavSDK_AVContext_GetAudioCtrl(void* avcontext) {
    Lock lock(Mutex());
    Record("ZavSDK_AVContext_GetAudioCtrl", Handle{avcontext});
    return avcontext == ContextHandle() ? AudioHandle() : nullptr;
}

int32_t ZavSDK_AVContext_SetRecvMixStreamCount(void* context, int32_t nMixCount) {
    return RecordNumber("ZavSDK_AVContext_SetRecvMixStreamCount", context, ContextHandle(), nMixCount, "mixCount",
                        false);
}

// --- Room -----------------------------------------------------------------------------------

const char* ZavSDK_AVRoom_GetQualityTips(void* avroom) {
    Lock lock(Mutex());
    Record("ZavSDK_AVRoom_GetQualityTips", Handle{avroom});
    // Null covers both a foreign handle and tips that are not set. Otherwise the pointer leads
    // into the state's own string, with the same lifetime limit as the version.
    if (avroom != RoomHandle() || !S().qualityTips) return nullptr;
    return S().qualityTips->c_str();
}

int32_t ZavSDK_AVRoom_ChangeRoomType(void* avroom, int32_t roomtype, ZavCallbackFn callback) {
    Lock lock(Mutex());
    Record("ZavSDK_AVRoom_ChangeRoomType", Handle{avroom}, roomtype, callback);
    if (auto r = Override("ZavSDK_AVRoom_ChangeRoomType")) return *r;
    if (avroom != RoomHandle()) return kInvalidArgument;
    if (!S().entered) return kRoomNotExist;
    // The type changes on delivery, so GetRoomType gives the old one until then.
    Queue(Kind::Other, [roomtype, callback] {
        {
            Lock inner(Mutex());
            // With a fixed type nothing changes, yet the callback still reports kOk.
            if (!S().roomTypeFixed) S().roomType = roomtype;
        }
        if (callback) callback(kOk, "");
    });
    return kOk;
}

int32_t ZavSDK_AVRoom_GetRoomType(void* avroom) {
    Lock lock(Mutex());
    Record("ZavSDK_AVRoom_GetRoomType", Handle{avroom});
    if (auto r = Override("ZavSDK_AVRoom_GetRoomType")) return *r;
    // Being in a room is not required: the last stored type is returned, and 0 only for a foreign
    // handle.
    return avroom == RoomHandle() ? S().roomType : 0;
}

int32_t ZavSDK_AVRoom_ChangeGameAudioMode(void* avroom, int32_t audioMode) {
    // Negative modes are accepted here, unlike the range and mix count entries.
    return RecordNumber("ZavSDK_AVRoom_ChangeGameAudioMode", avroom, RoomHandle(), audioMode, "gameAudioMode", true);
}

int32_t ZavSDK_AVRoom_UpdateAudioRecvRange(void* avroom, int32_t range) {
    return RecordNumber("ZavSDK_AVRoom_UpdateAudioRecvRange", avroom, RoomHandle(), range, "recvRange", false);
}

int32_t ZavSDK_AVRoom_UpdateSelfPosition(void* avroom, const float* position, const float* axisForward,
                                         const float* axisRight, const float* axisUp, int32_t len) {
    Lock lock(Mutex());
    // Arrays are only read once they are known to be there with a length of 3.
    const bool valid = position && axisForward && axisRight && axisUp && len == 3;
    // Recording happens before the refusal below, so a bad call is recorded with zero-length
    // arrays beside the caller's own len. A len of 2, for example, shows four empty arrays and the
    // number 2.
    const int32_t shown = valid ? len : 0;
    Record("ZavSDK_AVRoom_UpdateSelfPosition", Handle{avroom}, Floats{position, shown}, Floats{axisForward, shown},
           Floats{axisRight, shown}, Floats{axisUp, shown}, len);
    if (auto r = Override("ZavSDK_AVRoom_UpdateSelfPosition")) return *r;
    if (avroom != RoomHandle() || !valid) return kInvalidArgument;
    S().recorded["position"] = Text(Floats{position, 3}) + " " + Text(Floats{axisForward, 3}) + " " +
                               Text(Floats{axisRight, 3}) + " " + Text(Floats{axisUp, 3});
    return kOk;
}

}  // extern "C"
