// Puts a downloaded in-game group in place: on a thread of its own it copies every file from the
// second temporary folder into the resource folder, records it in the version state's cache list
// and in the local download manifest, saves both and removes the temporary folder. A routine on
// MainThreadRunner watches the thread and calls the owner back on the main thread one frame after
// it saw the thread end.
//
// Each copy is written beside its target and renamed over it; script files are checked against
// their MD5 first. A file that cannot be put in place stops the move: it is not recorded, what
// was moved before it is recorded and saved, and the temporary folder with its resume record
// stays, so that the group can be fetched (from what is on disk) and moved again. status() tells
// the owner how the move ended.
//
// The thread is always joined: when the object goes, and when the application quits (JoinAll).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/Routine.h"
#include "resources/ZipUtil.h"
#include "update/DownloadFileInfo.h"
#include "update/DownloadManifestData.h"

namespace Framework::InGameUpdate {

class MoveFileThread {
public:
    using FinishedCallback = std::function<void()>;

    MoveFileThread(std::vector<Download::DownloadFileTransferInfo> allTransferedFiles, std::shared_ptr<LocalDownloadManifestData> localManifestData);
    // Stops the routine and waits for the thread.
    ~MoveFileThread();
    MoveFileThread(const MoveFileThread&) = delete;
    MoveFileThread& operator=(const MoveFileThread&) = delete;

    // Starts the watching routine, which starts the thread in its first step; `finishedCb` runs
    // on the main thread once the move has ended. A second call while one runs is refused (logged).
    void StartMoveFile(FinishedCallback finishedCb);

    // Success when every file is in place and both records are saved; DiskFull when the storage
    // ran out; Exception for any other failure; Init before the end.
    UnzipStatus status() const { return status_.load(); }
    // Whether the thread has ended and the routine has seen it (the callback comes one frame later).
    bool HasSeenThreadEnd() const { return phase_ == Phase::Finish; }
    bool IsRunning() const { return routine_.IsRunning(); }

    // Waits for every move thread still running (the application quits).
    static void JoinAll();

private:
    enum class Phase { Start, Watch, Finish };

    engine::Wait Step();
    void Move();
    UnzipStatus MoveOne(const Download::DownloadFileTransferInfo& entry, const std::string& sourceRoot, const std::string& targetRoot);
    void Join();

    std::thread _moveFileThread;
    std::vector<Download::DownloadFileTransferInfo> _allTransferedFiles;
    std::shared_ptr<LocalDownloadManifestData> _localManifestData;
    std::atomic<bool> threadDone_{false};
    std::atomic<UnzipStatus> status_{UnzipStatus::Init};
    FinishedCallback finishedCb_;
    Phase phase_ = Phase::Start;
    engine::RoutineHandle routine_;
};

}  // namespace Framework::InGameUpdate
