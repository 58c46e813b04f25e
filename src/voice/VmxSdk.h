/* The C interface of the publisher's voice library "vmxsdk" (loaded as "libvmxsdk"): the 80
 * entries that the voice layer calls and the 17 callback kinds that the library calls back.
 *
 * Conventions both sides keep:
 * - Handles are opaque pointers that the library hands out (context, room, audio control, voice
 *   messages); they stay valid for the whole process and are never freed by the caller.
 * - Strings are NUL-terminated 8-bit texts, read during the call only; a null string is allowed
 *   wherever the library can report an invalid argument.
 * - Booleans are 32-bit integers: 0 false, 1 true (a result is true when non-zero).
 * - Arrays are a pointer to the first element plus, where the entry has one, an explicit length;
 *   the library reads (or, for the authentication buffer, writes) them during the call only.
 * - String results point to text owned by the library; the caller copies it and frees nothing. A
 *   null result means "no string".
 * - Int results are status codes (0 success, see ZavError) unless the entry returns a value
 *   (levels, volumes, sizes, durations, room type, lengths).
 * - Callbacks are plain function pointers without a user pointer. The library calls them only
 *   from inside ZavSDK_Poll, on the thread that polls.
 */
#ifndef KIV_VOICE_VMXSDK_H
#define KIV_VOICE_VMXSDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VMXSDK_API __attribute__((visibility("default")))
#else
#define VMXSDK_API
#endif

/* --- Callback kinds -------------------------------------------------------------------------- */

/* Context start (result, error text) and room-type change completion. */
typedef void (*ZavCallbackFn)(int32_t result, const char* error_info);
typedef void (*ZavEnterRoomCompleteFn)(int32_t result, const char* error_info);
typedef void (*ZavExitRoomCompleteFn)(void);
typedef void (*ZavRoomDisconnectFn)(int32_t result, const char* error_info);
/* Members entered, left, started or stopped audio or video: count ids, or a null list. */
typedef void (*ZavEndpointsUpdateInfoFn)(int32_t eventID, int32_t count, const char* const* openIdList);
typedef void (*ZavOnRoomTypeChangedEventFn)(int32_t roomtype);
typedef void (*ZavOnDeviceStateChangedEventFn)(int32_t deviceType, const char* deviceId, int32_t openOrClose);
typedef void (*ZavAudioReadyCallbackFn)(void);
/* Completion of the send and receive switches. */
typedef void (*ZavAudioCallbackFn)(int32_t enabled, int32_t result, const char* error_info);
typedef void (*ZavAudioRouteChangeCallbackFn)(int32_t code);
typedef void (*ZavAccompanyFileCompleteHandlerFn)(int32_t code, int32_t isfinished, const char* filepath);
typedef void (*ZavRecordFileCompleteCallbackFn)(int32_t code, const char* filepath);
typedef void (*ZavUploadFileCompleteCallbackFn)(int32_t code, const char* filepath, const char* fileid);
typedef void (*ZavDownloadFileCompleteCallbackFn)(int32_t code, const char* filepath, const char* fileid);
typedef void (*ZavPlayFileCompleteCallbackFn)(int32_t code, const char* filepath);
typedef void (*ZavSpeechToTextCallbackFn)(int32_t code, const char* fileid, const char* result);
/* Note the library's order: the file path comes before the file id. */
typedef void (*ZavStreamingRecognitionCallbackFn)(int32_t code, const char* filepath, const char* fileid,
                                                  const char* result);

/* --- Library-wide (3) ------------------------------------------------------------------------ */

/* Delivers every callback queued so far, in order; returns how many it delivered. A poll made
 * from inside a callback delivers nothing. */
VMXSDK_API int32_t ZavSDK_Poll(void);
VMXSDK_API const char* ZavSDK_GetSDKVersion(void);
VMXSDK_API void ZavSDK_SetAppVersion(const char* sAppVersion);

/* --- Authentication buffer (1) --------------------------------------------------------------- */

/* Writes at most buffLength bytes of the room's authentication buffer into retAuthBuff and
 * returns the number of bytes used. */
VMXSDK_API int32_t ZavSDK_AuthBuffer_GenAuthBuffer(int32_t appId, const char* roomID, const char* openID,
                                                   const char* key, uint8_t* retAuthBuff, int32_t buffLength);

/* --- Context (15) ---------------------------------------------------------------------------- */

VMXSDK_API int32_t ZavSDK_AVContext_SetTestEnv(void* appchannel, int32_t test);
VMXSDK_API void* ZavSDK_AVContext_GetInstance(void);
VMXSDK_API void ZavSDK_AVContext_SetLogLevel(void* avcontext, int32_t logLevel, int32_t enableWrite,
                                             int32_t enablePrint);
VMXSDK_API void ZavSDK_AVContext_SetLogPath(void* avcontext, const char* logDir);
VMXSDK_API int32_t ZavSDK_AVContext_IsContextStarted(void* avcontext);
VMXSDK_API int32_t ZavSDK_AVContext_Start(void* avcontext, const char* sdkAppId, const char* openId,
                                          ZavCallbackFn callback);
VMXSDK_API int32_t ZavSDK_AVContext_Stop(void* avcontext);
VMXSDK_API int32_t ZavSDK_AVContext_Destroy(void* avcontext);
VMXSDK_API int32_t ZavSDK_AVContext_IsRoomEntered(void* avcontext);
VMXSDK_API int32_t ZavSDK_AVContext_EnterRoom(void* avcontext, const char* roomID, const uint8_t* authBuffer,
                                              int32_t authBufferLen, int32_t roomtype, int32_t teamId,
                                              int32_t audioMode, ZavEnterRoomCompleteFn enterRoomComplete,
                                              ZavExitRoomCompleteFn exitRoomComplete,
                                              ZavRoomDisconnectFn roomDisconnect,
                                              ZavEndpointsUpdateInfoFn endpointsUpdateInfo,
                                              ZavOnRoomTypeChangedEventFn onRoomtypeChangeEvent,
                                              ZavOnDeviceStateChangedEventFn onDeviceStateChangedEvent,
                                              ZavAudioReadyCallbackFn audioReadyCallback);
VMXSDK_API int32_t ZavSDK_AVContext_ExitRoom(void* avcontext);
VMXSDK_API int32_t ZavSDK_AVContext_SetAdvanceParams(void* avptt, const char* KeyCode, const char* value);
VMXSDK_API void* ZavSDK_AVContext_GetRoom(void* avcontext);
VMXSDK_API void* ZavSDK_AVContext_GetAudioCtrl(void* avcontext);
VMXSDK_API int32_t ZavSDK_AVContext_SetRecvMixStreamCount(void* context, int32_t nMixCount);

/* --- Room (6) -------------------------------------------------------------------------------- */

VMXSDK_API const char* ZavSDK_AVRoom_GetQualityTips(void* avroom);
VMXSDK_API int32_t ZavSDK_AVRoom_ChangeRoomType(void* avroom, int32_t roomtype, ZavCallbackFn callback);
VMXSDK_API int32_t ZavSDK_AVRoom_GetRoomType(void* avroom);
VMXSDK_API int32_t ZavSDK_AVRoom_ChangeGameAudioMode(void* avroom, int32_t audioMode);
VMXSDK_API int32_t ZavSDK_AVRoom_UpdateAudioRecvRange(void* avroom, int32_t range);
/* Four arrays of len floats each (the layer passes len 3: x, y, z). */
VMXSDK_API int32_t ZavSDK_AVRoom_UpdateSelfPosition(void* avroom, const float* position, const float* axisForward,
                                                    const float* axisRight, const float* axisUp, int32_t len);

/* --- Audio control (38) ---------------------------------------------------------------------- */

VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetVoiceType(void* context, int32_t voiceType);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetKaraokeType(void* context, int32_t type);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(void* avaudioctrl, int32_t enabled);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableAudioPlayDevice(void* avaudioctrl, int32_t enabled);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableAudioSend(void* avaudioctrl, int32_t enabled, ZavAudioCallbackFn callback);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableAudioRecv(void* avaudioctrl, int32_t enabled, ZavAudioCallbackFn callback);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_IsAudioSendEnabled(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_IsAudioRecvEnabled(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_PauseAudio(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_ResumeAudio(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_GetMicLevel(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetMicVolume(void* avaudioctrl, int32_t volume);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_GetMicVolume(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_GetSpeakerLevel(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetSpeakerVolume(void* avaudioctrl, int32_t volume);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_GetSpeakerVolume(void* avaudioctrl);
/* A null callback removes the registered one. */
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(void* avaudioctrl,
                                                                  ZavAudioRouteChangeCallbackFn callback);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_GetVolumeByUin(void* avaudioctrl, const char* openId);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableLoopBack(void* avaudioctrl, int32_t enabled);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_AddAudioBlackList(void* avaudioctrl, const char* openId);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_RemoveAudioBlackList(void* avaudioctrl, const char* openId);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_InitSpatializer(void* avaudioctrl, const char* modelPath);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableSpatializer(void* avaudioctrl, int32_t enabled, int32_t applyTeam);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_IsEnableSpatializer(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_StartAccompany(void* avaudioctrl, const char* filePath, int32_t loopBack,
                                                     int32_t loopCount, int32_t duckerTimeMs,
                                                     ZavAccompanyFileCompleteHandlerFn callback);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_StopAccompany(void* avaudioctrl, int32_t duckerTimeMs);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_PauseAccompany(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_ResumeAccompany(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableAccompanyPlay(void* avaudioctrl, int32_t enable);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack(void* avaudioctrl, int32_t enable);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetAccompanyVolume(void* avaudioctrl, int32_t vol);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_GetAccompanyVolume(void* avaudioctrl);
VMXSDK_API uint32_t ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs(void* avaudioctrl);
VMXSDK_API int32_t ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs(void* avaudioctrl, uint32_t timeMs);
VMXSDK_API uint32_t ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs(void* avaudioctrl);

/* --- Voice messages (17) --------------------------------------------------------------------- */

VMXSDK_API void* ZavSDK_PTT_GetInstance(void);
VMXSDK_API int32_t ZavSDK_PTT_SetAppInfo(void* avptt, const char* appid, const char* openid);
VMXSDK_API int32_t ZavSDK_PTT_SetMaxMessageLength(void* avptt, int32_t msTime);
VMXSDK_API int32_t ZavSDK_PTT_StartRecording(void* avptt, const char* filePath,
                                             ZavRecordFileCompleteCallbackFn callback);
VMXSDK_API int32_t ZavSDK_PTT_GetRecordingLevel(void* avptt);
VMXSDK_API int32_t ZavSDK_PTT_StopRecording(void* avptt);
VMXSDK_API int32_t ZavSDK_PTT_CancelRecording(void* avptt);
VMXSDK_API int32_t ZavSDK_PTT_ApplyPTTAuthbuffer(void* avptt, const uint8_t* authBuffer, int32_t authBufferLen);
VMXSDK_API int32_t ZavSDK_PTT_UploadRecordedFile(void* avptt, const char* filePath,
                                                 ZavUploadFileCompleteCallbackFn callback);
VMXSDK_API int32_t ZavSDK_PTT_DownloadRecordedFile(void* avptt, const char* fileID, const char* filePath,
                                                   ZavDownloadFileCompleteCallbackFn callback);
VMXSDK_API int32_t ZavSDK_PTT_StartPlayFile(void* avptt, const char* filePath, ZavPlayFileCompleteCallbackFn callback);
VMXSDK_API int32_t ZavSDK_PTT_GetPlayingLevel(void* avptt);
VMXSDK_API int32_t ZavSDK_PTT_StopPlayFile(void* avptt);
VMXSDK_API int32_t ZavSDK_PTT_GetFileSize(void* avptt, const char* filePath);
VMXSDK_API int32_t ZavSDK_PTT_GetVoiceFileDuration(void* avptt, const char* filePath);
VMXSDK_API int32_t ZavSDK_PTT_SpeechToText(void* avptt, const char* fileID, const char* language,
                                           const char* translateLanguage, ZavSpeechToTextCallbackFn callback);
VMXSDK_API int32_t ZavSDK_PTT_StartRecordingWithStreamingRecognition(void* avptt, const char* filePath,
                                                                     const char* language,
                                                                     ZavStreamingRecognitionCallbackFn callback);

#ifdef __cplusplus
}
#endif

#endif /* KIV_VOICE_VMXSDK_H */
