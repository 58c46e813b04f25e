/*
 * Fills a set of progress or error texts in one language and looks one up by update stage or error
 * number. The base constructors write the Chinese texts. The English classes derive from them and
 * overwrite each text in their own constructor, so the language is settled once the object exists.
 * The lookups are not overridden for English: they read the string members of whichever object
 * they are called on and return copies.
 */
#include "update/BrivexStrings.h"

namespace Halvane::Brivex {

namespace {

// Has to set every text member of BrivexInfoString: one that is left out stays an empty string,
// and GetUpdateInfoString would return it as such. The parameter type alone tells this overload
// from the one for error texts.
void Chinese(BrivexInfoString& t) {
    t.strUpdateInfoDefault = "正在更新中";
    t.strUpdateInfoGettingAppVersion = "获取程序版本信息";
    t.strUpdateInfoGettingSrcVersion = "获取资源版本信息";
    t.strUpdateInfoFirstExtract = "释放资源";
    t.strUpdateInfoApkDownloadConfig = "下载配置文件";
    t.strUpdateInfoApkDownDiff = "下载差异文件";
    t.strUpdateInfoApkDownFull = "下载文件";
    // The check stages share one wording but have a member each, so one of them can be reworded
    // without changing the others.
    t.strUpdateInfoApkCheckCompleted = "校验文件";
    t.strUpdateInfoApkCheckLocal = "校验文件";
    t.strUpdateInfoApkCheckConfig = "校验文件";
    t.strUpdateInfoApkCheckDiff = "校验文件";
    t.strUpdateInfoApkMergeDiff = "合并差异文件";
    t.strUpdateInfoApkCheckFull = "校验文件";
    t.strUpdateInfoSourceDownloadList = "下载配置文件";
    t.strUpdateInfoSourcePrepareUpdate = "准备更新";
    t.strUpdateInfoSourceAnalyseDiff = "分析差异";
    t.strUpdateInfoSourceDownload = "下载资源";
    t.strUpdateInfoSourceExtract = "解压资源";
}

// Runs on an object that already holds the Chinese texts, so a member forgotten here would show
// Chinese instead of an empty line.
void English(BrivexInfoString& t) {
    t.strUpdateInfoDefault = "Updating.";
    // Both version texts are the same in English, so the choice by update type in
    // GetUpdateInfoString shows only in Chinese.
    t.strUpdateInfoGettingAppVersion = "Getting Version Info";
    t.strUpdateInfoGettingSrcVersion = "Getting Version Info";
    t.strUpdateInfoFirstExtract = "Unpacking Game Resources";
    t.strUpdateInfoApkDownloadConfig = "Downloading Configuration File";
    t.strUpdateInfoApkDownDiff = "Downloading Files";
    t.strUpdateInfoApkDownFull = "Downloading Files";
    t.strUpdateInfoApkCheckCompleted = "Checking Files";
    t.strUpdateInfoApkCheckLocal = "Checking Files";
    t.strUpdateInfoApkCheckConfig = "Checking Files";
    t.strUpdateInfoApkCheckDiff = "Checking Files";
    t.strUpdateInfoApkMergeDiff = "Merging Files";
    t.strUpdateInfoApkCheckFull = "Checking Files";
    t.strUpdateInfoSourceDownloadList = "Downloading Configuration File";
    t.strUpdateInfoSourcePrepareUpdate = "Preparing to Update";
    t.strUpdateInfoSourceAnalyseDiff = "Analyzing Files";
    t.strUpdateInfoSourceDownload = "Downloading Resources";
    t.strUpdateInfoSourceExtract = "Unpacking Game Resources";
}

// Sets the message for each of the error types 1 to 8 and the default one. Types 4 and 5 have
// separate members with equal text, here and in English.
void Chinese(BrivexErrorString& t) {
    t.strUpdateErrorNetError = "与云渚失去联络，请旅者确认网络状态后重新连接";
    t.strUpdateErrorNetTimeOut = "网络超时，请旅者确认网络状态后重试";
    t.strUpdateErrorNoSpace = "磁盘空间不足，请旅者清理空间后重试";
    t.strUpdateErrorOtherSystemError = "系统错误，请旅者重启手机";
    t.strUpdateErrorOtherError = "系统错误，请旅者重启手机";
    t.strUpdateErrorNotSupport = "当前版本不支持更新，请旅者到市场上下载最新版本";
    t.strUpdateErrorNotSure = "未知错误，请旅者检查网络，检查磁盘空间后重启更新";
    t.strUpdateErrorNetNotSupport = "当前的环境下载异常，请旅者到市场下载最新版本";
    t.strUpdateErrorDefault = "更新失败,请旅者重试";
}

void English(BrivexErrorString& t) {
    t.strUpdateErrorNetError = "Connection Error. Please Check your Internet Connection.";
    t.strUpdateErrorNetTimeOut = "Connection Timeout. Please Check your Internet Connection.";
    t.strUpdateErrorNoSpace = "Not Enough Storage Space. Please Make Room for the Update.";
    t.strUpdateErrorOtherSystemError = "System Error. Please Try Again after Rebooting.";
    t.strUpdateErrorOtherError = "System Error. Please Try Again after Rebooting.";
    t.strUpdateErrorNotSupport = "The Current Version is Too Old. Please Download the Latest Version.";
    t.strUpdateErrorNotSure = "Unknown Error. Try Again after Checking Your Internet Connection and Storage Space.";
    t.strUpdateErrorNetNotSupport = "Connection Error. Please Get the Latest Version of the App.";
    t.strUpdateErrorDefault = "Update Failed";
}

}  // namespace

BrivexInfoString::BrivexInfoString() { Chinese(*this); }

// The base constructor has already run Chinese at this point; English then replaces its result.
BrivexInfoStringEnglish::BrivexInfoStringEnglish() { English(*this); }

// Writes isDownloading on every call, so the caller need not set it first. For example,
// VS_SourceDownload gives the resource download text and true, while VS_SourceExtract gives the
// unpacking text and false.
std::string BrivexInfoString::GetUpdateInfoString(ZorvatMobile::VERSIONSTAGE stage, UpdateType updateType,
                                                  bool& isDownloading) const {
    using S = ZorvatMobile::VERSIONSTAGE;
    // Set before the switch, so only the download stages have to change it. A new download stage
    // must set it to true in its own case.
    isDownloading = false;
    switch (stage) {
        case S::VS_Brivex_Version:
            // The one stage whose text depends on updateType: UpdateType_Source gets the resource
            // version text and any other value the app version text.
            return updateType == UpdateType::UpdateType_Source ? strUpdateInfoGettingSrcVersion
                                                               : strUpdateInfoGettingAppVersion;
        case S::VS_FirstExtract:
            return strUpdateInfoFirstExtract;
        case S::VS_ApkUpdateDownConfig:
            isDownloading = true;
            return strUpdateInfoApkDownloadConfig;
        case S::VS_ApkUpdateDownDiffFile:
            isDownloading = true;
            return strUpdateInfoApkDownDiff;
        case S::VS_ApkUpdateDownFullApk:
            isDownloading = true;
            return strUpdateInfoApkDownFull;
        case S::VS_ApkUpdateCheckCompletedApk:
            return strUpdateInfoApkCheckCompleted;
        case S::VS_ApkUpdateCheckLocalApk:
            return strUpdateInfoApkCheckLocal;
        case S::VS_ApkUpdateCheckConfig:
            return strUpdateInfoApkCheckConfig;
        case S::VS_ApkUpdateCheckDiff:
            return strUpdateInfoApkCheckDiff;
        case S::VS_ApkUpdateMergeDiff:
            return strUpdateInfoApkMergeDiff;
        case S::VS_ApkUpdateCheckFull:
            return strUpdateInfoApkCheckFull;
        case S::VS_SourceUpdateDownloadList:
            isDownloading = true;
            return strUpdateInfoSourceDownloadList;
        case S::VS_SourcePrepareUpdate:
            return strUpdateInfoSourcePrepareUpdate;
        case S::VS_SourceAnalyseDiff:
            return strUpdateInfoSourceAnalyseDiff;
        case S::VS_SourceDownload:
            isDownloading = true;
            return strUpdateInfoSourceDownload;
        case S::VS_SourceExtract:
            return strUpdateInfoSourceExtract;
        // A stage without a case of its own still gets a text and counts as not downloading.
        default:
            return strUpdateInfoDefault;
    }
}

BrivexErrorString::BrivexErrorString() { Chinese(*this); }

BrivexErrorStringEnglish::BrivexErrorStringEnglish() { English(*this); }

// The case numbers are the contract with the caller and must stay in step with the error types it
// passes. Type 3 gives the storage space message; 0, 9 or a negative number falls through to the
// default text, so the result does not depend on the caller checking the range.
std::string BrivexErrorString::GetUpdateErrorString(std::int32_t errorType) const {
    switch (errorType) {
        case 1:
            return strUpdateErrorNetError;
        case 2:
            return strUpdateErrorNetTimeOut;
        case 3:
            return strUpdateErrorNoSpace;
        case 4:
            return strUpdateErrorOtherSystemError;
        case 5:
            return strUpdateErrorOtherError;
        case 6:
            return strUpdateErrorNotSupport;
        case 7:
            return strUpdateErrorNotSure;
        case 8:
            return strUpdateErrorNetNotSupport;
        default:
            return strUpdateErrorDefault;
    }
}

}  // namespace Halvane::Brivex
