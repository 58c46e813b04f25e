// Names of the hot update's state files, and the event ids of the update flows on EventCenter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "update/DownloadFileInfo.h"

namespace Framework::HotUpdate {

struct HotUpdateDefs {
    // The resume record in the temporary download folder: MD5 of
    // "hotupdate_breakpoint_transfer_info.cfg".
    static const std::string& kBreakpointTransferInfoFile();
    // The local version record and the built-in package version resource.
    static inline const std::string kPackageVersionFile = "version";
    // The local cache version file: MD5 of "localcache_versiondata".
    static const std::string& kLocalCacheVersionDataFile();
};

// The ids under which the update flows post their steps.
enum class HotUpdateEventType : std::int32_t {
    RequestRemoteVersionFail = 1,
    RequestRemoteVersionSuccess = 2,
    RequestRemoteProjectManifestFail = 3,
    RequestRemoteProjectManifestSuccess = 4,
    NeedPackageUpdate = 5,
    StartHotUpdateNotify = 6,
    HotUpdateDownloadProgress = 7,
    HotUpdateDownloadFail = 8,
    HotUpdateAllDownloadSuccess = 9,
    StartUnzipNotify = 10,        // (TransferFileList)
    DiskSpaceInsufficient = 11,
    UnzipProgress = 12,           // (float progress, TransferFileList)
    UnzipFail = 13,
    UnzipSuccess = 14,
    UpdateProgressInfo = 15,
    UpdateMessageBoxInfo = 16,
    NoticeInstallApk = 17,
    HotUpdateComplete = 18,
    Max = 100,
};

// The files of a finished download as the unpack job and its events carry them: the resume
// record's own entries.
using TransferFileList = std::vector<std::shared_ptr<Download::DownloadFileTransferInfo>>;

}  // namespace Framework::HotUpdate
