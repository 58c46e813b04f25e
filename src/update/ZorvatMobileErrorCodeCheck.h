// Decodes the update service's 32-bit error codes into the error types behind the player's
// messages. Layout: bits 0-19 real code, 20-22 inside type, 23-25 first module, 26-29 second
// module; a download error's real code splits again into its type (bits 16-19) and its 16-bit code.
#pragma once

#include <cstdint>

namespace ZorvatMobile {

struct ErrorCodeInfo {
    bool m_bCheckOk = false;
    std::int32_t m_nErrorType = 0;
    std::int32_t m_nFirstModule = 0;
    std::int32_t m_nSecondModule = 0;
    std::int32_t m_nInsideErrorType = 0;
    std::int32_t m_nErrorCode = 0;
    std::int32_t m_nLastCheckError = 0;
};

class ZorvatMobileErrorCodeCheck {
public:
    enum error_type : std::int32_t {
        error_type_init = 0,
        error_type_network = 1,
        error_type_net_timeout = 2,
        error_type_device_hasno_space = 3,
        error_type_other_system_error = 4,
        error_type_other_error = 5,
        error_type_cur_version_not_support_update = 6,
        error_type_can_not_sure = 7,
        error_type_cur_net_not_support_update = 8,
    };
    enum error_type_inside : std::int32_t {
        error_type_inside_init = 0,
        error_type_inside_download_error = 1,
        error_type_inside_system_error = 2,
        error_type_inside_module_error = 3,
        error_type_inside_ifs_error = 4,
        error_type_inside_should_not_happen = 5,
    };
    enum first_module : std::int32_t {
        first_module_init = 0,
        first_module_data = 1,
        first_module_version = 2,
    };
    // Data modules and version modules share values.
    enum second_module : std::int32_t {
        second_module_init = 0,
        second_module_datamanager = 1,
        second_module_datadownloader = 2,
        second_module_dataqueryer = 3,
        second_module_datareader = 4,
        second_module_versionmanager = 1,
        second_module_version_action = 2,
        second_module_update_action = 3,
        second_module_extract_action = 4,
        second_module_apkupdate_action = 5,
        second_module_srcupdate_fulldiff_action = 6,
        second_module_srcupdate_mergeifs_action = 7,
        second_module_srcupdate_cures_action = 8,
        second_module_srcupdate_filediff_action = 9,
    };

    ErrorCodeInfo CheckZorvatErrorCode(std::uint32_t code);

    // The parts of the last code decoded.
    std::int32_t GetFirstModuleType() const;
    std::int32_t GetSecondModuleType() const;
    std::int32_t GetErrorCodeType() const;
    std::int32_t GetRealErrorCode() const;
    // A download error's type (bits 16-19) and its 16-bit code (bits 0-15).
    static std::int32_t GetDownloadErrorType(std::uint32_t code);
    static std::int32_t GetReadDownloadErrorCode(std::uint32_t code);
    // The error type of a module error (inside type 3) of the version module.
    static std::int32_t GetSecondModuleNoticeErrorType(std::int32_t secondModule, std::int32_t realCode);

private:
    std::int32_t m_nLastCheckErrorCode = 0;
};

}  // namespace ZorvatMobile
