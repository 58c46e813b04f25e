// The voice library's status codes. Each is a writable static: scripts may change one, and the
// voice layer compares results against a code's current value, never against a literal. Only the
// static initialisation sets them; nothing in the client writes them afterwards.
//
// The codes of the voice-message modules are the module number times 4096 plus 1, 2, 3 ...
// (record 1, upload 2, download 3, player 5, speech-to-text 8).
#pragma once

#include "engine/Type.h"

// Every code in declaration order: X(name, value).
#define KIV_ZAV_ERRORS(X)                                      \
    X(OK, 0)                                                   \
    X(ERR_FAIL, 1)                                             \
    X(ERR_REPETITIVE_OPERATION, 1001)                          \
    X(ERR_EXCLUSIVE_OPERATION, 1002)                           \
    X(ERR_HAS_IN_THE_STATE, 1003)                              \
    X(ERR_INVALID_ARGUMENT, 1004)                              \
    X(ERR_TIMEOUT, 1005)                                       \
    X(ERR_NOT_IMPLEMENTED, 1006)                               \
    X(ERR_NOT_IN_MAIN_THREAD, 1007)                            \
    X(ERR_CONTEXT_NOT_START, 1101)                             \
    X(ERR_ROOM_NOT_EXIST, 1201)                                \
    X(ERR_DEVICE_NOT_EXIST, 1301)                              \
    X(ERR_SERVER_FAILED, 10001)                                \
    X(ERR_SERVER_NO_PERMISSION, 10003)                         \
    X(ERR_SERVER_REQUEST_ROOM_ADDRESS_FAIL, 10004)             \
    X(ERR_SERVER_CONNECT_ROOM_FAIL, 10005)                     \
    X(ERR_SERVER_FREE_FLOW_AUTH_FAIL, 10006)                   \
    X(ERR_SERVER_ROOM_DISSOLVED, 10007)                        \
    X(ERR_IMLINK_UNKNOWN, 6999)                                \
    X(ERR_IMLINK_TIMEOUT, 7000)                                \
    X(ERR_HTTP_REQ_FAIL, 7001)                                 \
    X(ERR_UNKNOWN, 65536)                                      \
    X(ERR_ACC_OPENFILE_FAILED, 2001)                           \
    X(ERR_ACC_FILE_FORAMT_NOTSUPPORT, 2002)                    \
    X(ERR_ACC_DECODER_FAILED, 2003)                            \
    X(ERR_ACC_BAD_PARAM, 2004)                                 \
    X(ERR_ACC_MEMORY_ALLOC_FAILED, 2005)                       \
    X(ERR_ACC_CREATE_THREAD_FAILED, 2006)                      \
    X(ERR_ACC_NOT_STARTED, 2007)                               \
    X(ERR_VOICE_RECORD_PARAM_NULL, 4097)                       \
    X(ERR_VOICE_RECORD_INIT_ERR, 4098)                         \
    X(ERR_VOICE_RECORD_RECORDING_ERR, 4099)                    \
    X(ERR_VOICE_RECORD_NODATA_ERR, 4100)                       \
    X(ERR_VOICE_RECORD_OPENFILE_ERR, 4101)                     \
    X(ERR_VOICE_RECORD_PERMISSION_MIC_ERR, 4102)               \
    X(ERR_VOICE_RECORD_AUDIO_TOO_SHORT, 4103)                  \
    X(ERR_VOICE_UPLOAD_FILE_ACCESSERROR, 8193)                 \
    X(ERR_VOICE_UPLOAD_SIGN_CHECK_FAIL, 8194)                  \
    X(ERR_VOICE_UPLOAD_NETWORK_FAIL, 8195)                     \
    X(ERR_VOICE_UPLOAD_GET_SIGN_NETWORK_FAIL, 8196)            \
    X(ERR_VOICE_UPLOAD_GET_SIGN_RSP_NULL, 8197)                \
    X(ERR_VOICE_UPLOAD_GET_SIGN_RSP_INVALID, 8198)             \
    X(ERR_VOICE_UPLOAD_SIGN_CHECK_EXPIRED, 8199)               \
    X(ERR_VOICE_UPLOAD_APPINFO_UNSET, 8200)                    \
    X(ERR_VOICE_DOWNLOAD_FILE_ACCESSERROR, 12289)              \
    X(ERR_VOICE_DOWNLOAD_SIGN_CHECK_FAIL, 12290)               \
    X(ERR_VOICE_DOWNLOAD_NETWORK_FAIL, 12291)                  \
    X(ERR_VOICE_DOWNLOAD_REMOTEFILE_ACCESSERROR, 12292)        \
    X(ERR_VOICE_DOWNLOAD_GET_SIGN_NETWORK_FAIL, 12293)         \
    X(ERR_VOICE_DOWNLOAD_GET_SIGN_RSP_NULL, 12294)             \
    X(ERR_VOICE_DOWNLOAD_GET_SIGN_RSP_INVALID, 12295)          \
    X(ERR_VOICE_DOWNLOAD_SIGN_CHECK_EXPIRED, 12296)            \
    X(ERR_VOICE_DOWNLOAD_APPINFO_UNSET, 12297)                 \
    X(ERR_VOICE_PLAYER_INIT_ERR, 20481)                        \
    X(ERR_VOICE_PLAYER_PLAYING_ERR, 20482)                     \
    X(ERR_VOICE_PLAYER_PARAM_NULL, 20483)                      \
    X(ERR_VOICE_PLAYER_OPENFILE_ERR, 20484)                    \
    X(ERR_VOICE_S2T_INTERNAL_ERROR, 32769)                     \
    X(ERR_VOICE_S2T_NETWORK_FAIL, 32770)                       \
    X(ERR_VOICE_S2T_RSP_DATA_NULL, 32771)                      \
    X(ERR_VOICE_S2T_RSP_DATA_DECODE_FAIL, 32772)               \
    X(ERR_VOICE_S2T_SIGN_CHECK_EXPIRED, 32773)                 \
    X(ERR_VOICE_S2T_APPINFO_UNSET, 32774)                      \
    X(ERR_VOICE_STREAMIN_RECORD_SUC_REC_FAIL, 32775)           \
    X(ERR_VOICE_V2T_SIGN_CHECK_FAIL, 32776)                    \
    X(ERR_VOICE_STREAMIN_UPLOADANDRECORD_SUC_REC_FAIL, 32777)

namespace QuorrelMobileGaming {

// Each code is a static inline int, so the header itself defines it and all C++ code and the
// script wrapper share one variable per code. Because the fields are not constants they cannot
// serve as case labels; compare with if. A voice-message code splits by division: 12297 is 3 *
// 4096 + 9, the ninth download code. That works only for the ERR_VOICE_ names: ERR_SERVER_FAILED,
// 10001, would also divide to 2, the upload module. The list is not sorted by value (6999 follows
// 10007) and has gaps (no 10002), so do not search it by order or compute a neighbour.
class ZavError : public engine::Typed {
    // Gives the class its type record with engine::Typed as the base. The script wrapper fetches
    // that record through StaticType() when it opens the class, so the quoted name has to keep
    // matching the namespace and class.
    KIV_TYPE(ZavError, engine::Typed, "QuorrelMobileGaming.ZavError")

#define KIV_ZAV_ERROR_FIELD(Name, Value) static inline int Name = Value;
    KIV_ZAV_ERRORS(KIV_ZAV_ERROR_FIELD)
#undef KIV_ZAV_ERROR_FIELD
};

}  // namespace QuorrelMobileGaming
