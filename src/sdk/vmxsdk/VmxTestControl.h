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
 * - Voice messages: recording captures 16 kHz PCM16 mono at the pace of the library's clock
 *   (steady, or manual and moved by VmxTest_AdvanceClock), from injected blocks and a 440 Hz tone
 *   when none are left, and is brought up to the clock by each poll. The file is "VMXA", the
 *   rate and the sample count (little-endian uint32 each), then the samples. A recording ends at
 *   the maximum message length by itself (0); StopRecording completes it with 0, or with 4103
 *   and no file when shorter than the minimum; CancelRecording queues nothing. Without the
 *   microphone permission StartRecording answers 4102. Levels (0..100) are the peak of the last
 *   block. Playback feeds the file's samples to a sink at the clock's pace and completes with 0
 *   after the file's duration; a missing or unreadable file answers 20484. StopPlayFile ends it
 *   and queues nothing.
 * - Transfers (PttTransfer.cpp describes the service) run one at a time on the library's worker
 *   thread; a completion is delivered by the first poll after the transfer ends, and a reset drops
 *   those still running. No answer (unreachable, timed out) gives 8195, 12291 or 32770.
 *   Streaming recognition records like StartRecording (StopRecording or the maximum ends it),
 *   then uploads and recognises: (0, path, id, text), 32775 when the upload failed, 32777 with the
 *   id when recognition failed, or the recording's own code.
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

/* The library's clock: manual (1) stops it until VmxTest_AdvanceClock moves it; steady (0) is the
 * default. */
VMXSDK_API void VmxTest_SetManualClock(int32_t manual);
VMXSDK_API void VmxTest_AdvanceClock(int32_t ms);
/* The microphone: its permission (1 at first) and PCM16 blocks captured before the tone. */
VMXSDK_API void VmxTest_SetMicPermission(int32_t allowed);
VMXSDK_API void VmxTest_InjectMicPcm(const int16_t* samples, int32_t count);
/* Recordings shorter than this complete with 4103 (500 ms at first). */
VMXSDK_API void VmxTest_SetMinMessageLength(int32_t ms);
/* The samples playback has fed since the reset: copies at most max into out, returns the total. */
VMXSDK_API int32_t VmxTest_PlayedPcm(int16_t* out, int32_t max);

/* The voice service that upload, download and recognition reach ("http://host:port", none at
 * first: every transfer then fails as unreachable), and how long one request may take (5000 ms
 * at first). */
VMXSDK_API void VmxTest_SetServiceUrl(const char* url);
VMXSDK_API void VmxTest_SetTransferTimeout(int32_t ms);
/* Waits until every transfer handed over so far has ended and queued its completion: 1, or 0 when
 * timeoutMs ran out first. */
VMXSDK_API int32_t VmxTest_WaitTransfers(int32_t timeoutMs);

/* A recorded value as text, null for an unknown key. Keys: "appVersion", "logLevel", "logWrite",
 * "logPrint", "logPath", "testEnv", "advance:<KeyCode>", "mixCount", "started", "sdkAppId",
 * "openId", "roomEntered", "roomID", "teamId", "audioMode", "gameAudioMode", "recvRange",
 * "position" (the four arrays), "captureDevice", "playDevice", "send", "recv", "paused",
 * "micVolume", "speakerVolume", "loopBack", "blackList" (ids joined by ","), "spatializerModel",
 * "spatializer", "spatializerTeam", "routeCallback" ("1" while one is set), "accompanyFile",
 * "accompanyPlaying", "accompanyPaused", "accompanyVolume", "accompanyPlay", "accompanyLoopBack",
 * "accompanyPlayed", "voiceType", "karaokeType", "pttAppId", "pttOpenId", "maxMessageLength",
 * "pttAuthLength", "recording", "playing". Booleans read "0" or "1". */
VMXSDK_API const char* VmxTest_State(const char* key);

#ifdef __cplusplus
}
#endif

#endif /* KIV_SDK_VMXSDK_VMXTESTCONTROL_H */
