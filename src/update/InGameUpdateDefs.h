// Names of the in-game downloads' state files, the states of a content group, the event ids the
// downloads post on EventCenter and the listener type of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "resources/ZipUtil.h"
#include "update/DownloadFileInfo.h"
#include "update/DownloadTask.h"
#include "update/HotUpdateDefs.h"

namespace Framework::InGameUpdate {

struct InGameUpdateDefs {
    // The resume record in the second temporary folder: MD5 of
    // "ingameupdate_breakpointtransferinfo.cfg".
    static const std::string& kBreakpointTransferInfoFile();
    // The local download manifest in the resource folder: MD5 of
    // "ingameupdate_localdownloadmanifestdatafile".
    static const std::string& kLocalDownloadManifestDataFile();
};

// What the client holds of a group.
enum class AssetsDownloadState : std::int32_t {
    DidNotDownloaded = 0,  // a file of the group is not held
    Downloading = 1,       // the group was started and has not ended
    HasNewUpdate = 2,      // a held file has another MD5 on the server
    Latest = 3,
};

enum class InGameUpdateEventType : std::int32_t {
    RequestDownloadManifestSuccess = 101,
    RequestDownloadManifestFailed = 102,
    DiskSpaceInsufficient = 103,
    StartDownloadNotify = 104,
    GroupDownloadProgress = 105,
    GroupDownloadFail = 106,
    GroupDownloadSuccess = 107,
    GroupUnZipFail = 108,
    Max = 200,
};

// A group waiting in the queue.
struct DownloadGroup {
    std::string groupKey;
    std::vector<Download::DownloadFileInfo> downloadList;
};

using HotUpdate::UpdateAction;

// The listener types of the in-game events, one per id (EventCenter refuses any other).
namespace InGameUpdateEvents {
using None = Callback<>;                                                                   // 101
using Action = Callback<UpdateAction>;                                                     // 102
using Group = Callback<std::string>;                                                       // 103, 107
using GroupBytesAction = Callback<std::string, std::int64_t, std::int64_t, UpdateAction>;  // 104
using GroupBytes = Callback<std::string, std::int64_t, std::int64_t>;                      // 105
using GroupTaskAction = Callback<std::string, Download::DownloadTaskPtr, UpdateAction>;    // 106
using GroupStatus = Callback<std::string, UnzipStatus>;                                    // 108
}  // namespace InGameUpdateEvents

}  // namespace Framework::InGameUpdate
