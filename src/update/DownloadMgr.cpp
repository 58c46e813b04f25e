#include "update/DownloadMgr.h"

#include <algorithm>
#include <unordered_map>

#include "core/CLogger.h"
#include "core/Scheduler.h"
#include "core/Singleton.h"
#include "update/InGameUpdateMgr.h"
#include "update/MoveFileThread.h"

namespace Framework::Download {

namespace {

// The services that run now; main thread only.
std::vector<DownloadMgr*>& RunningServices() {
    static std::vector<DownloadMgr*> services;
    return services;
}

}  // namespace

void DownloadServiceWatch::OnApplicationQuit() {
    SingletonSpawningScenelet<DownloadServiceWatch>::OnApplicationQuit();
    DownloadMgr::StopAllServices();
    // The in-game downloads let go of their services and steps while the engine still runs (the
    // manager itself lives to the end of the process), and a group being put in place is
    // finished before the process ends.
    if (InGameUpdate::InGameUpdateMgr::Exists()) InGameUpdate::InGameUpdateMgr::Instance().ReleaseAtQuit();
    InGameUpdate::MoveFileThread::JoinAll();
}

void DownloadServiceWatch::OnDestroy() {
    DownloadMgr::StopAllServices();
    SingletonSpawningScenelet<DownloadServiceWatch>::OnDestroy();
}

DownloadMgr::DownloadMgr(std::string tempResRootPath, std::string transferInfoFileName, bool isCheckMd5, DownloadTimeouts timeouts)
    : pendingTasks_(std::make_shared<DownloadTaskQueue>()),
      finishedTasks_(std::make_shared<DownloadTaskQueue>()),
      transferMgr_(std::make_shared<BreakpointTransferMgr>(std::move(tempResRootPath), std::move(transferInfoFileName))) {
    downloadThread_ = std::make_unique<DownloadThread>(transferMgr_, pendingTasks_, finishedTasks_, isCheckMd5, timeouts);
}

DownloadMgr::~DownloadMgr() { StopService(); }

std::vector<std::string> DownloadMgr::StartContinueTransfer(const std::vector<DownloadFileInfo>& downloadList) {
    return transferMgr_->StartContinueTransfer(downloadList);
}

void DownloadMgr::AsyncDownloadList(const std::vector<std::string>& list, const std::string& remoteDir, const std::string& localDir,
                                    DownloadTask::FinishCallback onFinish) {
    // Built before the queue's lock is taken: the record has a lock of its own, and no thread
    // holds two.
    std::vector<DownloadTaskPtr> tasks;
    tasks.reserve(list.size());
    for (const auto& path : list) {
        auto task = std::make_shared<DownloadTask>();
        task->file = path;
        task->storagePath = JoinDownloadPath(localDir, path);
        task->url = JoinDownloadPath(remoteDir, path);
        task->onFinish = onFinish;
        if (const auto entry = transferMgr_->GetDownloadFileInfo(path)) task->md5 = entry->md5;
        tasks.push_back(std::move(task));
    }
    // The whole list in one hold of the lock, so the worker never sees half of it.
    std::lock_guard lock(pendingTasks_->mutex);
    auto& queue = pendingTasks_->tasks;
    for (auto& task : tasks) {
        // A path still waiting from an earlier request keeps its place but takes the new source
        // and callback: a retry from another root must not fetch a waiting file from the old one.
        const auto waiting = std::find_if(queue.begin(), queue.end(), [&](const DownloadTaskPtr& t) { return t->Equals(*task); });
        if (waiting == queue.end()) {
            queue.push_back(std::move(task));
        } else {
            *waiting = std::move(task);
        }
    }
    if (downloadThread_->isWaitting()) pendingTasks_->cv.notify_all();
}

void DownloadMgr::StartService() {
    ++generation_;
    {
        std::lock_guard lock(finishedTasks_->mutex);
        finishedTasks_->tasks.clear();
    }
    downloadThread_->Start();
    if (Scheduler* scheduler = Scheduler::Instance()) {
        scheduler->AddListener(ScheduleHandler(this, &DownloadMgr::Dispatch), kTickInterval);
    } else {
        CLogger::LogWarn("DownloadMgr::StartService() - no scheduler, results are delivered by Dispatch only");
    }
    if (!running_) {
        running_ = true;
        RunningServices().push_back(this);
        DownloadServiceWatch::Instance();
    }
}

void DownloadMgr::StopService() {
    ++generation_;
    downloadThread_->Stop();
    if (Scheduler::Exists()) Scheduler::Instance()->RemoveListener(ScheduleHandler(this, &DownloadMgr::Dispatch));
    if (running_) {
        running_ = false;
        auto& services = RunningServices();
        services.erase(std::remove(services.begin(), services.end(), this), services.end());
    }
}

void DownloadMgr::StopAllServices() {
    // A copy: StopService takes each service off the list.
    const std::vector<DownloadMgr*> services = RunningServices();
    for (DownloadMgr* service : services) service->StopService();
}

void DownloadMgr::Dispose() {
    ++generation_;
    for (const auto& queue : {pendingTasks_, finishedTasks_}) {
        std::lock_guard lock(queue->mutex);
        queue->tasks.clear();
    }
    transferMgr_->Dispose();
}

void DownloadMgr::SaveTransferProgress(const std::string& msg) { transferMgr_->SaveTransferProgress(msg); }

std::vector<DownloadFileTransferInfo> DownloadMgr::AllTransferFiles() const {
    std::vector<DownloadFileTransferInfo> out;
    for (const auto& entry : transferMgr_->AllFiles()) out.push_back(*entry);
    return out;
}

void DownloadMgr::Dispatch() {
    std::deque<DownloadTaskPtr> tempTasks;
    {
        std::lock_guard lock(finishedTasks_->mutex);
        tempTasks.swap(finishedTasks_->tasks);
    }
    // Outside the lock: a callback may stop, dispose or restart the service. The rest of the
    // batch is then dropped, as results of the stopped run.
    const auto generation = generation_;
    for (const auto& task : tempTasks) {
        if (generation_ != generation) break;
        if (task->onFinish) task->onFinish(task);
    }
}

}  // namespace Framework::Download
