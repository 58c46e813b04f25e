// The resume record of one download list: per file its expected size, MD5, version and the bytes
// received so far, kept as a JSON file in the temporary download folder so that a list continues
// across runs of the client. Starting a list merges it with the saved record: unchanged files
// continue from the bytes on disk, changed files start again, and the totals count what is there.
//
// Threads: StartContinueTransfer and Dispose run on the main thread; the download thread looks
// entries up, moves received counts after every block and saves after every transfer. Entries are
// shared, so one looked up stays valid while a new list replaces the record; received counts and
// totals are atomics, read without a lock. One lock guards the record's structure and its file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "update/DownloadFileInfo.h"

namespace Framework::Download {

using TransferEntry = std::shared_ptr<DownloadFileTransferInfo>;

// The record: one entry per file of the list, in list order.
struct BreakpointTransferInfo {
    BreakpointTransferInfo() = default;
    explicit BreakpointTransferInfo(const std::vector<DownloadFileInfo>& files);

    std::vector<TransferEntry> allFiles;

    // The record file's text: {"allFiles":[{"path","md5","size","ver","receivedSize"},...]}.
    std::string ToJson() const;
    // Null for text that is not a record (not JSON, not an object, fields of the wrong type).
    static std::unique_ptr<BreakpointTransferInfo> FromJson(const std::string& text, std::string* error = nullptr);
};

class BreakpointTransferMgr {
public:
    // The record file is tempResRootPath + transferInfoFileName (plain concatenation).
    BreakpointTransferMgr(std::string tempResRootPath, std::string transferInfoFileName);

    // Starts bookkeeping for the list: loads the saved record, merges it with the list and
    // returns the paths still to fetch (the first path alone when every file is complete).
    // Throws std::invalid_argument, before anything changes, for a list that holds a path twice
    // or a path that could leave the download folder (rooted, a drive, a backslash, "..").
    std::vector<std::string> StartContinueTransfer(const std::vector<DownloadFileInfo>& downloadList);

    // The entries of the record in memory, in list order (empty before a start, after Dispose).
    std::vector<TransferEntry> AllFiles() const;
    std::int64_t TotalBytesToReceive() const { return totalBytesToReceive_.load(); }
    std::int64_t TotalReceivedBytes() const { return totalReceivedBytes_.load(); }
    // TotalReceivedBytes / TotalBytesToReceive; 0 for a list without bytes.
    float GetTotalTransferProgress() const;

    // The record's entry for the path; null for an unknown path.
    TransferEntry GetDownloadFileInfo(const std::string& filePath) const;
    // Moves the received total by the difference and sets the entry's count.
    void UpdateFileTransferProgress(DownloadFileTransferInfo& file, std::int64_t receivedSize);
    // The same for the path's entry; nothing for an unknown path.
    void UpdateFileTransferProgress(const std::string& filePath, std::int64_t receivedSize);

    // Loads the record file; an unparsable one is logged and leaves the record in memory (or a
    // new empty one).
    void ReadTransferProgress();
    // Writes the record file (temporary file, then renamed over it); nothing after Dispose. A
    // failed write is logged.
    void SaveTransferProgress(const std::string& msg);
    // Deletes tempResRootPath + tempPath when that file exists (only paths inside the folder).
    void DeleteTempFile(const std::string& tempPath);
    // Drops the record, the list and the path map.
    void Dispose();

    const std::string& TransferInfoFilePath() const { return transferInfoFilePath_; }
    const std::string& TempResRootPath() const { return tempResRootPath_; }

    // Whether a list path stays inside the download folder: relative, '/' separated, no drive,
    // no "." or ".." step, no empty step, no NUL. `why` gets the reason if not.
    static bool IsSafeRelativePath(const std::string& path, std::string* why = nullptr);

private:
    void ReadTransferProgressLocked();

    mutable std::mutex locker_;
    std::shared_ptr<BreakpointTransferInfo> transferInfo_;  // guarded by locker_
    const std::string transferInfoFilePath_;
    const std::string tempResRootPath_;
    std::atomic<std::int64_t> totalBytesToReceive_{0};
    std::atomic<std::int64_t> totalReceivedBytes_{0};
    std::vector<DownloadFileInfo> downloadList_;                          // guarded by locker_
    std::unordered_map<std::string, TransferEntry> downloadFileInfoDict_;  // guarded by locker_
};

}  // namespace Framework::Download
