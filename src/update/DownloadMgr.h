// The download service an owner (the hot update, the in-game content groups) holds: it keeps the
// resume record of the owner's list, queues files for one worker thread and hands every result to
// the task's callback on the main thread, from a timer on Scheduler every 0.03 seconds.
//
// Main thread only. A running service is stopped by StopService, by its destruction and when the
// application quits; results that a stopped worker posted never reach the owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "update/BreakpointTransferMgr.h"
#include "update/DownloadTask.h"
#include "update/DownloadThread.h"

namespace Framework::Download {

// Stops every running download service when the application quits (or its object goes), so
// that no worker outlives the frame loop that delivers its results, and waits for the in-game
// file moves at quit. Spawned by the first start.
class DownloadServiceWatch : public SingletonSpawningScenelet<DownloadServiceWatch> {
    KIV_TYPE(DownloadServiceWatch, SingletonSpawningScenelet<DownloadServiceWatch>, "Framework.Download.DownloadServiceWatch")

    void OnApplicationQuit() override;
    void OnDestroy() override;
};

class DownloadMgr {
public:
    static constexpr float kTickInterval = 0.03f;  // seconds between two result deliveries

    // The resume record is tempResRootPath + transferInfoFileName. With isCheckMd5, every
    // finished file is checked against its MD5 (archives and scripts always are).
    DownloadMgr(std::string tempResRootPath, std::string transferInfoFileName, bool isCheckMd5, DownloadTimeouts timeouts = {});
    ~DownloadMgr();
    DownloadMgr(const DownloadMgr&) = delete;
    DownloadMgr& operator=(const DownloadMgr&) = delete;

    // Merges the list with the saved record and returns the paths still to fetch (see
    // BreakpointTransferMgr::StartContinueTransfer, which also names what it throws).
    std::vector<std::string> StartContinueTransfer(const std::vector<DownloadFileInfo>& downloadList);
    // Queues one task per path (a path already waiting is not queued again: its task is replaced
    // in place by the new one, with the new source and callback), fetched from
    // remoteDir into localDir; onFinish gets each task with its result.
    void AsyncDownloadList(const std::vector<std::string>& list, const std::string& remoteDir, const std::string& localDir,
                           DownloadTask::FinishCallback onFinish);

    // Drops undelivered results, starts the worker and the delivery timer.
    void StartService();
    // Stops the worker (cutting a transfer in progress) and the delivery timer.
    void StopService();
    bool IsServiceRunning() const { return running_; }
    // Empties the queues and the record in memory; the service must be stopped first.
    void Dispose();
    void SaveTransferProgress(const std::string& msg);

    std::int64_t TotalBytesToReceive() const { return transferMgr_->TotalBytesToReceive(); }
    std::int64_t TotalReceivedBytes() const { return transferMgr_->TotalReceivedBytes(); }
    // Copies of the record's entries, in list order.
    std::vector<DownloadFileTransferInfo> AllTransferFiles() const;
    std::string CurrentTaskFileName() const { return downloadThread_->CurrentTaskFileName(); }
    std::int64_t CurrentTaskReceivedBytes() const { return downloadThread_->CurrentReceivedBytes(); }
    std::int64_t CurrentTaskTotalBytes() const { return downloadThread_->CurrentTaskTotalBytes(); }
    // Whether the worker sleeps on an empty queue.
    bool IsWorkerWaiting() const { return downloadThread_->isWaitting(); }

    BreakpointTransferMgr& transferMgr() { return *transferMgr_; }

    // Stops every running service (the application quits).
    static void StopAllServices();

    // The delivery step the timer runs; tests call it to deliver without frames.
    void Dispatch();

private:
    std::unique_ptr<DownloadThread> downloadThread_;
    std::shared_ptr<DownloadTaskQueue> pendingTasks_;
    std::shared_ptr<DownloadTaskQueue> finishedTasks_;
    std::shared_ptr<BreakpointTransferMgr> transferMgr_;
    bool running_ = false;
    // Moves on every start, stop and dispose: a delivery pass ends when a callback changed it.
    std::uint64_t generation_ = 0;
};

}  // namespace Framework::Download
