/*
 * Splits a packed 32-bit update error into its bit fields and picks the error type to report for
 * it. CheckZorvatErrorCode stores the code first, because the field getters read the stored value,
 * and then branches on the inside type. For example 0x0915001C gives inside type 1, first module
 * 2, second module 2 and real code 0x5001C; that splits into download type 5 and code 28, which
 * reports error_type_device_hasno_space.
 */
#include "update/ZorvatMobileErrorCodeCheck.h"

namespace ZorvatMobile {

namespace {

// Shifts the field down and masks it: for width 3 the mask is (1 << 3) - 1 = 7. Width must stay
// below 32, or the shift is undefined.
std::uint32_t Bits(std::uint32_t code, int from, int width) { return (code >> from) & ((1u << width) - 1u); }

bool IsNoSpace(std::int32_t code) { return code == 28 || code == 39 || code == 112; }

}  // namespace

// The stored code is signed, so it is cast back to unsigned before shifting; otherwise a set top
// bit could be copied into the result.
std::int32_t ZorvatMobileErrorCodeCheck::GetFirstModuleType() const {
    return static_cast<std::int32_t>(Bits(static_cast<std::uint32_t>(m_nLastCheckErrorCode), 23, 3));
}

std::int32_t ZorvatMobileErrorCodeCheck::GetSecondModuleType() const {
    return static_cast<std::int32_t>(Bits(static_cast<std::uint32_t>(m_nLastCheckErrorCode), 26, 4));
}

std::int32_t ZorvatMobileErrorCodeCheck::GetErrorCodeType() const {
    return static_cast<std::int32_t>(Bits(static_cast<std::uint32_t>(m_nLastCheckErrorCode), 20, 3));
}

std::int32_t ZorvatMobileErrorCodeCheck::GetRealErrorCode() const {
    return static_cast<std::int32_t>(Bits(static_cast<std::uint32_t>(m_nLastCheckErrorCode), 0, 20));
}

std::int32_t ZorvatMobileErrorCodeCheck::GetDownloadErrorType(std::uint32_t code) {
    return static_cast<std::int32_t>(Bits(code, 16, 4));
}

std::int32_t ZorvatMobileErrorCodeCheck::GetReadDownloadErrorCode(std::uint32_t code) {
    return static_cast<std::int32_t>(Bits(code, 0, 16));
}

std::int32_t ZorvatMobileErrorCodeCheck::GetSecondModuleNoticeErrorType(std::int32_t secondModule,
                                                                        std::int32_t realCode) {
    // Only meaningful for the version module, since the data modules reuse the same numbers: 1 is
    // both versionmanager and datamanager. The caller checks the first module before coming here.
    switch (secondModule) {
        case second_module_versionmanager:
            return error_type_other_error;
        case second_module_version_action:
            // Real code 17 gives error_type_cur_version_not_support_update, while 18 gives
            // error_type_network.
            return realCode == 15 || realCode == 16 || realCode == 17 || realCode == 22
                       ? error_type_cur_version_not_support_update
                       : error_type_network;
        case second_module_apkupdate_action:
            if (realCode == 4) return error_type_other_system_error;
            if (realCode == 4006) return error_type_cur_net_not_support_update;
            return error_type_other_error;
        case second_module_srcupdate_fulldiff_action:
            return error_type_can_not_sure;
        default:
            return error_type_other_error;
    }
}

ErrorCodeInfo ZorvatMobileErrorCodeCheck::CheckZorvatErrorCode(std::uint32_t code) {
    m_nLastCheckErrorCode = static_cast<std::int32_t>(code);
    ErrorCodeInfo info;
    // Set for every code, so it says that decoding ran, not that the code was recognised. Code 0
    // also comes back with true, and with error_type_other_error.
    info.m_bCheckOk = true;
    info.m_nFirstModule = GetFirstModuleType();
    info.m_nSecondModule = GetSecondModuleType();
    info.m_nInsideErrorType = GetErrorCodeType();
    info.m_nErrorCode = GetRealErrorCode();
    info.m_nLastCheckError = static_cast<std::int32_t>(code);

    switch (info.m_nInsideErrorType) {
        case error_type_inside_download_error: {
            const std::int32_t downloadCode = GetReadDownloadErrorCode(code);
            switch (GetDownloadErrorType(code)) {
                case 1:
                    // The time-out keeps the whole 20-bit real code.
                    info.m_nErrorType = error_type_net_timeout;
                    break;
                case 5:
                    // Drops the download type from the reported code, so 0x5001C becomes 28.
                    info.m_nErrorCode = downloadCode;
                    info.m_nErrorType = IsNoSpace(downloadCode) ? error_type_device_hasno_space
                                                                : error_type_other_system_error;
                    break;
                case 2:
                    info.m_nErrorCode = downloadCode;
                    info.m_nErrorType = error_type_network;
                    break;
                default:
                    info.m_nErrorCode = downloadCode;
                    info.m_nErrorType = error_type_other_error;
                    break;
            }
            break;
        }
        // No download type is packed into these codes, so the whole 20-bit real code is compared.
        case error_type_inside_system_error:
        case error_type_inside_ifs_error:
            info.m_nErrorType = IsNoSpace(info.m_nErrorCode) ? error_type_device_hasno_space
                                                             : error_type_other_system_error;
            break;
        case error_type_inside_module_error:
            info.m_nErrorType = info.m_nFirstModule != first_module_version
                                    ? error_type_other_error
                                    : GetSecondModuleNoticeErrorType(info.m_nSecondModule, info.m_nErrorCode);
            break;
        // Takes inside types 0 and 5, and also 6 and 7, which the 3-bit field can hold but the
        // enum does not name.
        default:
            info.m_nErrorType = error_type_other_error;
            break;
    }
    return info;
}

}  // namespace ZorvatMobile
