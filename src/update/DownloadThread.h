// The download service's worker: takes the queued tasks one at a time, fetches each file over
// HTTP (libcurl's easy interface, one handle per run of the thread so its connections are kept
// alive between files) from the length already on disk to the size that the resume record holds,
// checks finished files against their MD5 and posts every result to the finished queue, which the
// owner drains on the main thread.
//
// Stop sets the stop flag, wakes the worker out of its wait or pause, cuts the transfer in
// progress (its sockets are shut down, and the transfer's progress callback gives up) and joins
// the thread; bytes already written stay in the file and the record is still saved. The task
// that was cut goes back to the head of the queue, so a later start continues it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "update/BreakpointTransferMgr.h"
#include "update/DownloadTask.h"

namespace Framework::Download {

// A queue of tasks between the main thread and the worker, under its own lock.
struct DownloadTaskQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<DownloadTaskPtr> tasks;
};

// How long the worker waits for a connection, and for any byte of a response (before the first
// one, and between any two).
struct DownloadTimeouts {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds stall{10000};
};

class DownloadThread {
public:
    static constexpr int kTimeOut = 10000;  // milliseconds, the default time-outs
    static constexpr std::chrono::milliseconds kFailPause{1000};
    static constexpr std::chrono::milliseconds kMd5FailPause{3000};

    DownloadThread(std::shared_ptr<BreakpointTransferMgr> transferMgr, std::shared_ptr<DownloadTaskQueue> consumeQueue,
                   std::shared_ptr<DownloadTaskQueue> produceQueue, bool isCheckMd5, DownloadTimeouts timeouts = {});
    ~DownloadThread();
    DownloadThread(const DownloadThread&) = delete;
    DownloadThread& operator=(const DownloadThread&) = delete;

    // Main thread. Start does nothing but log while a worker runs.
    void Start();
    void Stop();

    // The file in progress; read from any thread.
    std::string CurrentTaskFileName() const;
    std::int64_t CurrentReceivedBytes() const { return currentTaskReceivedBytes_.load(); }
    std::int64_t CurrentTaskTotalBytes() const { return currentTaskTotalBytes_.load(); }
    bool isWaitting() const { return isWaitting_.load(); }
    bool isRunning() const { return thread_.joinable(); }

    // Files that are checked against their MD5 whatever the owner asked: archives and scripts,
    // which are unpacked or run.
    static bool MustCheckMd5(const std::string& file);

private:
    struct Transfer;

    void Loop();
    void DownloadFromBreakPoint(void* easy);
    // Reads the body into the file; false when the task already has its result or was cut.
    bool ReadBytesFromResponse(void* easy, const std::string& url, DownloadFileTransferInfo& entry);
    void OnDownloadFinished();
    void OnDownloadFailed(DownloadError error, const std::string& message);
    void PostResult(DownloadStatus status, DownloadError error);
    void Pause(std::chrono::milliseconds duration);
    void SetCurrentTaskFileName(const std::string& name);

    // libcurl's callbacks (socket open and close, body, progress) reach the members through it.
    friend struct DownloadCurlHooks;

    const std::shared_ptr<BreakpointTransferMgr> transferMgr_;
    std::atomic<bool> isStop_{true};
    std::thread thread_;
    const std::shared_ptr<DownloadTaskQueue> pendingTasks_;
    const std::shared_ptr<DownloadTaskQueue> finishedTasks_;
    std::atomic<bool> isWaitting_{false};
    DownloadTaskPtr currentTask_;  // the worker's while it runs, the main thread's after the join
    mutable std::mutex currentNameMutex_;
    std::string currentTaskFileName_;  // guarded by currentNameMutex_
    std::atomic<std::int64_t> currentTaskReceivedBytes_{0};
    std::atomic<std::int64_t> currentTaskTotalBytes_{1};
    const bool isCheckMd5_;
    const DownloadTimeouts timeouts_;

    std::mutex pauseMutex_;
    std::condition_variable pauseCv_;
    // Sockets of the worker's connections, so that Stop can cut a transfer that waits on one.
    std::mutex socketsMutex_;
    std::set<int> sockets_;  // guarded by socketsMutex_
};

}  // namespace Framework::Download
