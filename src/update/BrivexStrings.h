// The texts that the player sees while the publisher's update service runs: one progress text per
// update stage and one message per error type, in Chinese and in English.
#pragma once

#include <cstdint>
#include <string>

#include "update/BrivexDefs.h"
#include "update/ZorvatMobileVersion.h"

namespace Halvane::Brivex {

class IBrivexInfoStringInterface {
public:
    virtual ~IBrivexInfoStringInterface() = default;
    // The progress text of `stage` in a phase of `updateType`; isDownloading tells whether the stage
    // downloads.
    virtual std::string GetUpdateInfoString(ZorvatMobile::VERSIONSTAGE stage, UpdateType updateType,
                                            bool& isDownloading) const = 0;
};

class IBrivexErrorStringInterface {
public:
    virtual ~IBrivexErrorStringInterface() = default;
    // The message of an error type (ZorvatMobileErrorCodeCheck::error_type); the default text for
    // 0 and any type outside 1 to 8.
    virtual std::string GetUpdateErrorString(std::int32_t errorType) const = 0;
};

class BrivexInfoString : public IBrivexInfoStringInterface {
public:
    BrivexInfoString();
    std::string GetUpdateInfoString(ZorvatMobile::VERSIONSTAGE stage, UpdateType updateType,
                                    bool& isDownloading) const override;

    std::string strUpdateInfoDefault;
    std::string strUpdateInfoGettingAppVersion;
    std::string strUpdateInfoGettingSrcVersion;
    std::string strUpdateInfoFirstExtract;
    std::string strUpdateInfoApkDownloadConfig;
    std::string strUpdateInfoApkDownDiff;
    std::string strUpdateInfoApkDownFull;
    std::string strUpdateInfoApkCheckCompleted;
    std::string strUpdateInfoApkCheckLocal;
    std::string strUpdateInfoApkCheckConfig;
    std::string strUpdateInfoApkCheckDiff;
    std::string strUpdateInfoApkMergeDiff;
    std::string strUpdateInfoApkCheckFull;
    std::string strUpdateInfoSourceDownloadList;
    std::string strUpdateInfoSourcePrepareUpdate;
    std::string strUpdateInfoSourceAnalyseDiff;
    std::string strUpdateInfoSourceDownload;
    std::string strUpdateInfoSourceExtract;
};

class BrivexInfoStringEnglish : public BrivexInfoString {
public:
    BrivexInfoStringEnglish();
};

class BrivexErrorString : public IBrivexErrorStringInterface {
public:
    BrivexErrorString();
    std::string GetUpdateErrorString(std::int32_t errorType) const override;

    std::string strUpdateErrorNetError;
    std::string strUpdateErrorNetTimeOut;
    std::string strUpdateErrorNoSpace;
    std::string strUpdateErrorOtherSystemError;
    std::string strUpdateErrorOtherError;
    std::string strUpdateErrorNotSupport;
    std::string strUpdateErrorNotSure;
    std::string strUpdateErrorNetNotSupport;
    std::string strUpdateErrorDefault;
};

class BrivexErrorStringEnglish : public BrivexErrorString {
public:
    BrivexErrorStringEnglish();
};

}  // namespace Halvane::Brivex
