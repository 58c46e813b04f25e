/*
 * Computes a file's salted digest and compares it with the listed one; on a mismatch the copy
 * cached for that URL is deleted, so a caller must drop the bytes after false.
 */
#include "activity/CachedFileMd5Helper.h"

#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"

namespace com::quorrel::tessaly {

std::string CachedFileMd5Helper::GetFileMd5(std::string_view fileBytes) {
    if (fileBytes.empty()) return {};
    const std::string first = UserData::Md5Upper(std::string(fileBytes));
    // The salt precedes the hex text of the first digest, not the file's bytes.
    return UserData::Md5Upper(TessalySettings::Deployment().fileSalt + first);
}

bool CachedFileMd5Helper::CheckCachedFile(const std::string& url, std::string_view fileBytes, const std::string& md5) {
    // An exact text comparison, so letter case counts.
    if (GetFileMd5(fileBytes) == md5) return true;
    const std::string message = "cached file does not match its listed digest and is not used, url: " + url;
    Logger::LogError(message);
    DelegateAggregator::ReportError(message, ErrorCode::MD5_VALIDATE_FAILED);
    LocalDirectoryHelper::DeleteAssetByUrl(url);
    return false;
}

}  // namespace com::quorrel::tessaly
