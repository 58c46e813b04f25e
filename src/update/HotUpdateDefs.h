// Names of the hot update's state files, and the event ids of the update flows on EventCenter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "resources/ZipUtil.h"
#include "update/DownloadFileInfo.h"
#include "update/DownloadTask.h"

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

class ResponseVersionManifestData;

// What an event that waits for the scripts hands along: running it starts or retries the step.
using UpdateAction = std::function<void()>;

// The listener types of the hot update's events, one per id (EventCenter refuses any other).
namespace HotUpdateEvents {
using TextAction = Callback<std::string, UpdateAction>;                                       // 1, 3
using VersionRecord = Callback<std::shared_ptr<ResponseVersionManifestData>>;                  // 2
using None = Callback<>;                                                                       // 4, 11, 18
using Text = Callback<std::string>;                                                            // 5
using BytesAction = Callback<std::int64_t, std::int64_t, UpdateAction>;                        // 6
using Bytes = Callback<std::int64_t, std::int64_t>;                                            // 7
using TaskTextAction = Callback<Download::DownloadTaskPtr, std::string, UpdateAction>;         // 8
using Task = Callback<Download::DownloadTaskPtr>;                                              // 9
using Files = Callback<TransferFileList>;                                                      // 10, 14
using ProgressFiles = Callback<float, TransferFileList>;                                       // 12
using StatusFilesAction = Callback<UnzipStatus, TransferFileList, UpdateAction>;               // 13
}  // namespace HotUpdateEvents

}  // namespace Framework::HotUpdate
