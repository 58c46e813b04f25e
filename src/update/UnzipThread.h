// The unpack job: installs every file of a finished download into the resource folder on a worker
// thread, in `ver` order. A name ending in ".zip" is extracted there, any other file copied; every
// installed name is recorded in VersionMgr's cache list, and when every file is in, the local
// version is raised to the remote one and the cache list saved. A routine on MainThreadRunner
// posts StartUnzipNotify (10) and then UnzipProgress (12) every frame, and hands the result to the
// callback on the main thread.
//
// Every file goes in whole: it is written beside its target and renamed over it, so a kill leaves
// each resource file old or new. Archives and scripts are checked against their MD5 just before
// they go in. The job remembers what it installed: run again after a failure, a file it already
// installed (its source removed) counts as installed and its names are recorded again.
//
// Threads: main thread, but for the worker; progress and status are atomics, the other results
// are read once the worker has ended.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/Routine.h"
#include "resources/ZipUtil.h"
#include "update/DownloadFileInfo.h"
#include "update/HotUpdateDefs.h"

namespace Framework::HotUpdate {

// Copies the file beside the target (its folders made) and renames it over the target, so the
// target is old or new, never half-written. Throws std::filesystem::filesystem_error with the
// system's error code.
void CopyOver(const std::string& source, const std::string& target);
// Whether a failed write found the storage full.
bool IsDiskFull(const std::error_code& ec);

class UnzipThread {
public:
    using Callback = std::function<void(UnzipStatus status, const TransferFileList& allTransferedFiles,
                                        const std::vector<Download::DownloadFileInfo>& zipResultFiles)>;

    explicit UnzipThread(TransferFileList allTransferedFiles);
    // Stops the routine and the worker.
    ~UnzipThread();
    UnzipThread(const UnzipThread&) = delete;
    UnzipThread& operator=(const UnzipThread&) = delete;

    // Runs the job's routine on MainThreadRunner; `callback` is called once when the job ends.
    // May be called again after the callback; while a job runs, a second call is refused (logged).
    void StartUnzip(Callback callback);
    // Asks a running worker to stop (an extraction ends with ThreadAbort, a copy is finished
    // first) and waits for it.
    void StopUnzipThread();

    UnzipStatus unzipStatus() const { return unzipStatus_.load(); }
    float totalUnzipProgress() const { return _totalUnzipProgress.load(); }
    bool IsRunning() const { return routine_.IsRunning(); }
    const TransferFileList& allTransferedFiles() const { return _allTransferedFiles; }

    // The source folder; FileUtils::LocalTempResRootPath() when created.
    std::string LocalTempResRootPath;
    // Whether a job that installed every file raises the local version to the remote one (the hot
    // update's job); the in-game downloads only record their files.
    bool raisesLocalVersion = true;
    // The entries extracted from the last archive of the job (path = entry name, md5 = archive
    // name, size 1, ver 1).
    std::vector<Download::DownloadFileInfo> zipResultFiles;

private:
    engine::Wait Step();
    void WorkerBody(std::stop_token stop, std::string sourceRoot, std::string targetRoot);
    UnzipStatus UnzipOrMoveTempToAsset(const Download::DownloadFileTransferInfo& file, int unzipTaskIndex, int maxUnzipTasks,
                                       const std::stop_token& stop, const std::string& sourceRoot, const std::string& targetRoot);

    enum class Phase { Start, Watch, Finish };

    std::jthread unzipThread;
    std::atomic<UnzipStatus> unzipStatus_{UnzipStatus::Init};
    std::atomic<float> _totalUnzipProgress{0.0f};
    TransferFileList _allTransferedFiles;
    std::atomic<bool> workerDone_{true};
    bool raisesLocalVersion_ = true;  // the worker's copy of raisesLocalVersion
    Callback callback_;
    Phase phase_ = Phase::Start;
    engine::RoutineHandle routine_;
    // What the job installed, by source name: the entry names of an archive, none for a copy.
    // The worker's while it runs.
    std::map<std::string, std::vector<std::string>> installed_;
};

}  // namespace Framework::HotUpdate
