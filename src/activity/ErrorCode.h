// The activity module's error codes, sent with every error report, and the report types.
#pragma once

namespace com::quorrel::tessaly {

struct ErrorCode {
    static int ASSET_PARSE_FAILED, MD5_VALIDATE_FAILED, FILE_WRITE_FAILED, ASSET_LOAD_FAILED, META_READ_FAILED,
        META_WRITE_FAILED, CGI_TIMEOUT, GAME_2_TESSALY_EXCEPTION, EXECUTE_LUA_CALLBACK_EXCEPTION,
        LUA_SCRIPT_EXCEPTION, LUA_DO_FILE_EXCEPTION, EXECUTE_ENTRY_LUA, TESSALY_2_GAME_EXCEPTION, SAME_PANEL_EXISTS,
        PANEL_PARENT_INEXISTS, COOKIE_WRITE_FAILED, COOKIE_READ_FAILED, DELETE_FILE_FAILED, START_RELOAD,
        CGI_CONTENT_ERROR, LUA_SCRIPT_EXCEPTION_DETAIL, CGI_TIMEOUT_DETAIL, TESSALY_2_GAME_EXCEPTION_DETAIL,
        CGI_CONTENT_ERROR_DETAIL;

    static constexpr int QNM2_TYPE_ACCUMULATION = 0;
    static constexpr int QNM2_TYPE_AVERAGE = 1;
    static constexpr int QNM2_TYPE_LITERALS = 2;
};

class ErrorCodeConfig {
public:
    // Gives every code its value; again gives the same values.
    static void Initialize();
};

}  // namespace com::quorrel::tessaly
