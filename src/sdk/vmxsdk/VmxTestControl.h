/* Test control of the stand-in voice library "libvmxsdk". Tests only: a real library has none of
 * these entries. Every name starts with VmxTest_.
 *
 * What the stand-in does (the entries themselves are declared in voice/VmxSdk.h):
 * - Every entry appends one line to the call log, its arguments decoded: handles by name
 *   ("context", "room", "audio", "ptt", "null" or "?" for a pointer it never handed out), strings
 *   quoted (or null), callbacks as "fn" or "null", byte buffers as their length, float arrays as
 *   their values. The authentication key is always shown as "<key>". ZavSDK_Poll is counted, not
 *   logged.
 * - Callbacks are only queued. ZavSDK_Poll delivers what was queued before it started, in order,
 *   and returns the count; what the callbacks queue waits for the next poll, and a poll made from
 *   inside a callback delivers nothing.
 * - Context: Start queues (0, "") and the context is started from the poll that delivers it;
 *   Stop (0 even when not started) drops a start or an entry into a room not yet delivered.
 * - Rooms: EnterRoom needs a started context (else 1101) and keeps its seven callbacks; the next
 *   poll reports the enter result and the room is entered when it is 0. ExitRoom queues
 *   exit-complete (1201 when no room is entered); ChangeRoomType queues its completion.
 * - A result override (VmxTest_SetResult) makes an int entry answer that value and do nothing
 *   else, except the authentication entry, which still writes its bytes.
 */
#ifndef KIV_SDK_VMXSDK_VMXTESTCONTROL_H
#define KIV_SDK_VMXSDK_VMXTESTCONTROL_H

#include <stdint.h>

#include "voice/VmxSdk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the first state: nothing queued, an empty call log, no overrides, default values. The
 * handles stay the same. */
VMXSDK_API void VmxTest_Reset(void);

/* Every later call of `entry` (its full name) answers `result`; cleared by VmxTest_ClearResult. */
VMXSDK_API void VmxTest_SetResult(const char* entry, int32_t result);
VMXSDK_API void VmxTest_ClearResult(const char* entry);

/* The call log since the last reset: the number of lines and one line (null when out of range;
 * the text stays valid until the next call into the library). */
VMXSDK_API int32_t VmxTest_CallCount(void);
VMXSDK_API const char* VmxTest_Call(int32_t index);
/* How many lines name `entry`. */
VMXSDK_API int32_t VmxTest_CallsOf(const char* entry);
VMXSDK_API int32_t VmxTest_PollCount(void);
/* Callbacks queued for the next poll. */
VMXSDK_API int32_t VmxTest_Pending(void);

/* Values that the entries report. A null version or tips text makes the entry answer null. */
VMXSDK_API void VmxTest_SetSDKVersion(const char* version);
VMXSDK_API void VmxTest_SetQualityTips(const char* tips);
/* Fixes what ZavSDK_AVRoom_GetRoomType answers (entering and changing rooms no longer change it). */
VMXSDK_API void VmxTest_SetRoomType(int32_t roomType);
VMXSDK_API void VmxTest_SetMicLevel(int32_t level);
VMXSDK_API void VmxTest_SetSpeakerLevel(int32_t level);
VMXSDK_API void VmxTest_SetVolumeByUin(const char* openId, int32_t volume);
VMXSDK_API void VmxTest_SetAccompanyTotalTime(uint32_t timeMs);
/* The result and text that later enter-room completions report (0 and "" at first). */
VMXSDK_API void VmxTest_SetEnterRoomResult(int32_t result, const char* errorInfo);

/* Injected events, queued for the next poll and delivered through the callbacks registered at
 * that time (those of the last EnterRoom, the route-change callback, the accompaniment's). */
VMXSDK_API void VmxTest_InjectRoomDisconnect(int32_t result, const char* errorInfo);
/* A null list is delivered as a null list with the given count. */
VMXSDK_API void VmxTest_InjectEndpointsUpdate(int32_t eventID, int32_t count, const char* const* openIdList);
VMXSDK_API void VmxTest_InjectRoomTypeChanged(int32_t roomType);
VMXSDK_API void VmxTest_InjectDeviceStateChanged(int32_t deviceType, const char* deviceId, int32_t openOrClose);
VMXSDK_API void VmxTest_InjectAudioReady(void);
VMXSDK_API void VmxTest_InjectAudioRouteChange(int32_t code);
/* The playing accompaniment ends by itself: (code, 1, file) and it is no longer playing. */
VMXSDK_API void VmxTest_InjectAccompanyFinished(int32_t code);

/* A recorded value as text, null for an unknown key. Keys: "appVersion", "logLevel", "logWrite",
 * "logPrint", "logPath", "testEnv", "advance:<KeyCode>", "mixCount", "started", "sdkAppId",
 * "openId", "roomEntered", "roomID", "teamId", "audioMode", "gameAudioMode", "recvRange",
 * "position" (the four arrays), "captureDevice", "playDevice", "send", "recv", "paused",
 * "micVolume", "speakerVolume", "loopBack", "blackList" (ids joined by ","), "spatializerModel",
 * "spatializer", "spatializerTeam", "routeCallback" ("1" while one is set), "accompanyFile",
 * "accompanyPlaying", "accompanyPaused", "accompanyVolume", "accompanyPlay", "accompanyLoopBack",
 * "accompanyPlayed", "voiceType", "karaokeType", "pttAppId", "pttOpenId", "maxMessageLength",
 * "pttAuthLength". Booleans read "0" or "1". */
VMXSDK_API const char* VmxTest_State(const char* key);

#ifdef __cplusplus
}
#endif

#endif /* KIV_SDK_VMXSDK_VMXTESTCONTROL_H */
