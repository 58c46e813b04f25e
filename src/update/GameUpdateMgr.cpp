/*
 * Runs the hot update as a chain of steps on the main thread: load the local version, request the
 * version manifest, request the project manifest, download the listed files, unpack them, report
 * completion. Each step starts the next from its callback and reports by broadcasting an event.
 * Failure events for requests, downloads and unpacking carry an action that resumes at the failed
 * step, so the state it needs (the addresses, _updateList, the unpack job) stays in members until
 * then. Dispose ends the flow from any step, which is why the later steps test _downloadMgr and
 * _unzipThread before they use them.
 */
#include "update/GameUpdateMgr.h"

#include <exception>
#include <utility>

#include "core/CLogger.h"
#include "core/EventCenter.h"
#include "core/MainThreadRunner.h"
#include "core/NativeMgr.h"
#include "core/Scheduler.h"
#include "engine/Debug.h"
#include "resources/FileUtils.h"
#include "update/VersionMgr.h"

namespace Framework::HotUpdate {

namespace {

using Download::DownloadMgr;
using Download::DownloadStatus;
using Download::DownloadTaskPtr;

int Id(HotUpdateEventType type) { return static_cast<int>(type); }

// Takes ownership of the routine. Without a runner the routine is destroyed on return, so neither
// of its callbacks is called and the flow stops with just the log line.
void RunRoutine(std::unique_ptr<engine::Routine> routine) {
    if (MainThreadRunner* runner = MainThreadRunner::Instance()) {
        runner->StartRoutine(std::move(routine));
    } else {
        CLogger::LogWarn("GameUpdateMgr - the application is quitting; the manifest request is not sent");
    }
}

// Platform 1, channel "a" and version "1.0" give "?p=1&c1=a&v=1.0". The values go in as they are,
// so callers pass text that is already fit for a query.
std::string Query(std::int32_t platform, const std::string& channel, const std::string& localVersion) {
    return "?p=" + std::to_string(platform) + "&c1=" + channel + "&v=" + localVersion;
}

// Adds the package's own values behind the shorter query: version code 7 and package "b" append
// "&vc=7&pn=b".
std::string Query(std::int32_t platform, const std::string& channel, const std::string& localVersion, std::int32_t versionCode,
                  const std::string& packageName) {
    return Query(platform, channel, localVersion) + "&vc=" + std::to_string(versionCode) + "&pn=" + packageName;
}

}  // namespace

GameUpdateMgr::GameUpdateMgr() = default;

GameUpdateMgr::~GameUpdateMgr() { Dispose(); }

std::string GameUpdateMgr::WithScheme(const std::string& domain) {
    if (domain.empty() || domain.find("http://") != std::string::npos || domain.find("https://") != std::string::npos) return domain;
    // Manifests decide what the client runs: a bare domain is reached over TLS.
    return "https://" + domain;
}

std::string GameUpdateMgr::VersionManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                              const std::string& channel, const std::string& localVersion, std::int32_t versionCode,
                                              const std::string& packageName) {
    return WithScheme(domain) + "/manifest/" + appCode + "/version_v3.manifest" +
           Query(platform, channel, localVersion, versionCode, packageName);
}

std::string GameUpdateMgr::ProjectManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                              const std::string& channel, const std::string& localVersion, std::int32_t versionCode,
                                              const std::string& packageName) {
    return WithScheme(domain) + "/manifest/" + appCode + "/project_v3.manifest" +
           Query(platform, channel, localVersion, versionCode, packageName);
}

std::string GameUpdateMgr::VersionManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                              const std::string& channel, const std::string& localVersion) {
    return WithScheme(domain) + "/manifest/" + appCode + "/version.manifest" + Query(platform, channel, localVersion);
}

std::string GameUpdateMgr::ProjectManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                              const std::string& channel, const std::string& localVersion) {
    return WithScheme(domain) + "/manifest/" + appCode + "/project_v2.manifest" + Query(platform, channel, localVersion);
}

// The local version has to be loaded before the addresses are built, as both carry it in their
// query. If it cannot be loaded, the check ends here without an event. The form that takes
// addresses loads it once more, since it can also be called directly.
void GameUpdateMgr::CheckUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                                std::int32_t versionCode, const std::string& packageName) {
    auto& versions = VersionMgr::Instance();
    if (!versions.LoadLocalVersionCode()) return;
    const std::string local = versions.localVersion();
    CheckUpdate(VersionManifestUrl(domain, appCode, platform, channel, local, versionCode, packageName),
                ProjectManifestUrl(domain, appCode, platform, channel, local, versionCode, packageName));
}

void GameUpdateMgr::CheckUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                const std::string& channel) {
    auto& versions = VersionMgr::Instance();
    if (!versions.LoadLocalVersionCode()) return;
    const std::string local = versions.localVersion();
    CheckUpdate(VersionManifestUrl(domain, appCode, platform, channel, local), ProjectManifestUrl(domain, appCode, platform, channel, local));
}

// The other forms end here, and so does the retry of a failed version request.
void GameUpdateMgr::CheckUpdate(const std::string& versionManifestUrl, const std::string& projectManifestUrl) {
    auto& versions = VersionMgr::Instance();
    if (!versions.LoadLocalVersionCode()) return;
    _isDownloadFromSourceResServer = false;
    // Kept for the later steps: UpdateVersion and its retry read the project address, and
    // RequestRemoteVersionCode reads the version address.
    _versionManifestUrl = versionManifestUrl;
    _projectManifestUrl = projectManifestUrl;
    // The unpack job that Dispose set aside is released here, at the start of a new check and
    // outside the job's own callback.
    retiredUnzipThread_.reset();
    // The first check, or a later one after a finished update released the download manager.
    if (!_downloadMgr) {
        _downloadMgr = std::make_unique<DownloadMgr>(FileUtils::LocalTempResRootPath(), HotUpdateDefs::kBreakpointTransferInfoFile(), true);
    }
    RunRoutine(versions.LoadRemoteVersionCode(
        versionManifestUrl,
        [this, versionManifestUrl, projectManifestUrl](const std::string& text) {
            // The argument types are spelled out: from a bare lambda the template would deduce the
            // lambda's own type and not the UpdateAction that listeners are bound with.
            EventCenter::Broadcast<std::string, UpdateAction>(Id(HotUpdateEventType::RequestRemoteVersionFail), text,
                                                              [this, versionManifestUrl, projectManifestUrl] {
                                                                  CheckUpdate(versionManifestUrl, projectManifestUrl);
                                                              });
        },
        [this](const std::shared_ptr<ResponseVersionManifestData>& record) {
            // Listeners get the record before the versions are compared, so they see it whether or
            // not an update follows.
            EventCenter::Broadcast<std::shared_ptr<ResponseVersionManifestData>>(Id(HotUpdateEventType::RequestRemoteVersionSuccess), record);
            if (VersionMgr::Instance().IsClientNew()) {
                CLogger::Log("GameUpdateMgr::CheckUpdate() - 已经是最新版本，不需要更新.");
                OnUpdateComplete();
            } else {
                UpdateVersion();
            }
        }));
}

// Also the retry of a failed project manifest, which resumes here without asking for the version
// manifest again.
void GameUpdateMgr::UpdateVersion() {
    RunRoutine(VersionMgr::Instance().RequestVersionUpdateInfo(
        _projectManifestUrl,
        [this](const std::string& text) {
            EventCenter::Broadcast<std::string, UpdateAction>(Id(HotUpdateEventType::RequestRemoteProjectManifestFail), text,
                                                              [this] { UpdateVersion(); });
        },
        [this] {
            EventCenter::Broadcast(Id(HotUpdateEventType::RequestRemoteProjectManifestSuccess));
            auto& versions = VersionMgr::Instance();
            // The package is tested before the resources: a client whose package is too old is
            // sent to the app address and gets no hot update, even if files differ too.
            if (!versions.IsPackageNew()) {
                const std::string appUrl = versions.projectManifestInfo().appUrl;
                CLogger::Log("GameUpdateMgr::UpdatePackage() - Update latest package, url: " + appUrl);
                EventCenter::Broadcast<std::string>(Id(HotUpdateEventType::NeedPackageUpdate), appUrl);
                // This way out posts no HotUpdateComplete; NeedPackageUpdate is the last event of
                // the flow.
                Dispose();
            } else if (versions.IsNeedHotUpdate()) {
                UpdateResource();
            } else {
                CLogger::Log("GameUpdateMgr::UpdateVersion() - 已经是最新版本，不需要更新.");
                OnUpdateComplete();
            }
        }));
}

// Works out what is still to be fetched, checks the storage and then offers the download. Possible
// ends are completion with nothing to fetch, a direct start, a storage warning, or the offer that
// waits for its action.
void GameUpdateMgr::UpdateResource() {
    // Dispose may have released the manager while the project manifest was being requested, for
    // instance from a listener.
    if (!_downloadMgr) {
        _downloadMgr = std::make_unique<DownloadMgr>(FileUtils::LocalTempResRootPath(), HotUpdateDefs::kBreakpointTransferInfoFile(), true);
    }
    const std::vector<Download::DownloadFileInfo> assets = VersionMgr::Instance().projectManifestInfo().assets;
    try {
        _updateList = _downloadMgr->StartContinueTransfer(assets);
    } catch (const std::exception& e) {
        // The manifest reader refuses such lists already; one that slips through is a bad manifest.
        const std::string text = std::string("GameUpdateMgr::UpdateResource() - the project manifest's file list is unusable: ") + e.what();
        CLogger::LogError(text);
        // Reported as a failed project manifest, since the retry has to fetch a new manifest;
        // repeating this step alone would meet the same list.
        EventCenter::Broadcast<std::string, UpdateAction>(Id(HotUpdateEventType::RequestRemoteProjectManifestFail), text,
                                                          [this] { UpdateVersion(); });
        return;
    }
    if (_updateList.empty()) {
        CLogger::Log("GameUpdateMgr::UpdateResource() - No need hot update.");
        OnUpdateComplete();
        return;
    }
    CLogger::Log("GameUpdateMgr::UpdateResource() - Start hot update resource.");
    _currentTaskIndex = 0;
    completedFiles_.clear();
    const std::int64_t total = _downloadMgr->TotalBytesToReceive();
    const std::int64_t received = _downloadMgr->TotalReceivedBytes();
    const std::int64_t remaining = total - received;
    // With 300 MB in total and 300 MB received nothing is left to fetch, yet the files still have
    // to go through the download manager and the unpacking. That needs neither storage for new
    // bytes nor consent, so it starts at once.
    if (remaining <= 0) {
        DownloadUpdateList();
        return;
    }
    const std::int64_t free = QueryFreeStorage("GameUpdateMgr::UpdateResource()");
    // The value -1 means unknown and lets the download go on. Otherwise, with 300 MB in total and
    // 100 MB received, the free storage must be at least 200 MB plus kDiskSpaceMargin; exactly
    // that amount passes.
    if (free != -1 && free < remaining + kDiskSpaceMargin) {
        CLogger::LogWarn("GameUpdateMgr::UpdateResource() - 磁盘空间必须至少是补丁包解压后大小+50MB, diskLeftSpace:" + std::to_string(free) +
                         ", 补丁包大小:" + std::to_string(remaining));
        EventCenter::Broadcast(Id(HotUpdateEventType::DiskSpaceInsufficient));
        return;
    }
    // The flow rests here: the download begins when a listener runs the action, which
    // GameUpdateHelper does in DoNext.
    EventCenter::Broadcast<std::int64_t, std::int64_t, UpdateAction>(Id(HotUpdateEventType::StartHotUpdateNotify), received, total,
                                                                     [this] { DownloadUpdateList(); });
}

// Every way in which the query can fail ends in -1 and a log line, so callers have one value to
// test. `who` only names the caller in the log.
std::int64_t GameUpdateMgr::QueryFreeStorage(const std::string& who) {
    NativeMgr* bridge = NativeMgr::Instance();
    if (bridge == nullptr) {
        CLogger::LogWarn(who + " - no native bridge: the free storage cannot be told");
        return -1;
    }
    std::int64_t free = -1;
    try {
        // The last argument is the default for the call, chosen to be the same -1 that this method
        // returns for unknown.
        free = bridge->CallStaticLongDefault(kStorageJavaClass, kAvailableInternalSizeMethod, "{}", -1);
    } catch (const std::exception& e) {
        CLogger::LogWarn(who + " - the free storage query failed: " + e.what());
        return -1;
    }
    if (free == -1) CLogger::LogWarn(who + " - the free storage cannot be told; the download is offered all the same");
    return free;
}

// Starts the download and is also the retry after a failed file. The warning covers an action that
// was kept and then run after Dispose.
void GameUpdateMgr::DownloadUpdateList() {
    if (!_downloadMgr) {
        CLogger::LogWarn("GameUpdateMgr::DownloadUpdateList() - no update is running");
        return;
    }
    // A copy of the manifest, because `root` below refers to a string inside it and must stay
    // valid for the rest of the call.
    const auto manifest = VersionMgr::Instance().projectManifestInfo();
    const std::string& root = _isDownloadFromSourceResServer ? manifest.packageUrl_backup : manifest.packageUrl;
    // The count starts again with each attempt, as the whole of _updateList is handed over again
    // and results of an earlier attempt must not count twice.
    _currentTaskIndex = 0;
    completedFiles_.clear();
    // Queued before the worker starts: a task that a failure left waiting (the cut one among
    // them) takes this call's root first, so a retry from the backup root fetches nothing from
    // the first one.
    _downloadMgr->AsyncDownloadList(_updateList, root, FileUtils::LocalTempResRootPath(),
                                    [this](const DownloadTaskPtr& task) { OnFileDownload(task); });
    _downloadMgr->StartService();
    if (Scheduler* scheduler = Scheduler::Instance()) {
        scheduler->AddListener(ScheduleHandler(this, &GameUpdateMgr::OnProgressTick), kDownloadProgressTickInterval);
    }
}

// Runs at the interval kDownloadProgressTickInterval and sends the totals of the whole update, not
// those of a single file.
void GameUpdateMgr::OnProgressTick() {
    if (!_downloadMgr) return;
    EventCenter::Broadcast<std::int64_t, std::int64_t>(Id(HotUpdateEventType::HotUpdateDownloadProgress), _downloadMgr->TotalReceivedBytes(),
                                                       _downloadMgr->TotalBytesToReceive());
}

// Exists is asked first, because the destructor also comes through here and the scheduler may be
// gone by then. The handler is built from the same object and method as the one that was added.
void GameUpdateMgr::StopProgressTick() {
    if (Scheduler::Exists()) Scheduler::Instance()->RemoveListener(ScheduleHandler(this, &GameUpdateMgr::OnProgressTick));
}

void GameUpdateMgr::OnFileDownload(const DownloadTaskPtr& task) {
    // A result may still be delivered after Dispose has released the manager; it is dropped.
    if (!_downloadMgr) return;
    // Anything but Complete ends the whole attempt, not just this file. The number after # is the
    // count of files completed before: if the third file fails after two good ones, the text has
    // "#2".
    if (task->status != DownloadStatus::Complete) {
        const std::string text = "GameUpdateMgr::OnFileDownload() - Failed:" + task->url + "#" + std::to_string(_currentTaskIndex) + "," +
                                 Download::ToString(task->errorCode);
        CLogger::LogWarn(text);
        // Saving and stopping come before the broadcast, because a listener may run the retry at
        // once, and that starts the service again.
        _downloadMgr->SaveTransferProgress("SaveOnError:" + task->file);
        _downloadMgr->StopService();
        EventCenter::Broadcast<DownloadTaskPtr, std::string, UpdateAction>(Id(HotUpdateEventType::HotUpdateDownloadFail), task, text,
                                                                           [this] { DownloadUpdateList(); });
        return;
    }
    bool listed = false;
    for (const auto& name : _updateList) listed = listed || name == task->file;
    // Only listed files count, and each of them once. For a list of A, B and C the results A, A,
    // B, C reach three at C; without the set the unpacking would start at B, with C still missing.
    if (!listed || !completedFiles_.insert(task->file).second) return;
    ++_currentTaskIndex;
    if (_currentTaskIndex == static_cast<std::int32_t>(_updateList.size())) OnAllDownloaded(task);
}

void GameUpdateMgr::OnAllDownloaded(const DownloadTaskPtr& task) {
    // With the list empty, a result that arrives late is no longer listed and cannot bring the
    // flow here again.
    _updateList.clear();
    completedFiles_.clear();
    _downloadMgr->SaveTransferProgress("SaveOnAllDownloaded:");
    _downloadMgr->StopService();
    StopProgressTick();
    EventCenter::Broadcast<DownloadTaskPtr>(Id(HotUpdateEventType::HotUpdateAllDownloadSuccess), task);
    if (!_downloadMgr) return;  // a listener ended the flow
    // The job gets the files of the transfer manager and not _updateList, which is empty by now.
    // It is kept in a member so that a failed unpacking can be run again with the same files.
    _unzipThread = std::make_unique<UnzipThread>(_downloadMgr->transferMgr().AllFiles());
    StartUnzip();
}

// Also the retry after UnzipFail. Once Dispose has set the job aside there is none to run, and
// such a retry ends with the warning.
void GameUpdateMgr::StartUnzip() {
    if (!_unzipThread) {
        CLogger::LogWarn("GameUpdateMgr - no unpack job to run");
        return;
    }
    _unzipThread->StartUnzip(
        [this](UnzipStatus status, const TransferFileList& files, const std::vector<Download::DownloadFileInfo>&) { OnUnzipFinished(status, files); });
}

// Success is judged by the versions and not by `status`: the unpacking counts as done when the
// cached version equals the remote one. With remote 1.2 and cache 1.1 the result is UnzipFail, and
// `status` goes along to the listeners. A missing cached version becomes an empty text, which
// differs from any version that has text.
void GameUpdateMgr::OnUnzipFinished(UnzipStatus status, const TransferFileList& files) {
    auto& versions = VersionMgr::Instance();
    const std::string remote = versions.remoteVerCode().VersionText();
    const auto cacheVersion = versions.localCacheVerCode();
    const std::string cache = cacheVersion ? cacheVersion->VersionText() : std::string();
    // The files are the job's own list; kept here, as the completion releases the job.
    const TransferFileList kept = files;
    if (remote != cache) {
        engine::Debug::Log("VersionMgr.Instance.remoteVerCode.Version:" + remote);
        engine::Debug::Log("VersionMgr.Instance.localCacheVerCode.Version:" + cache);
        EventCenter::Broadcast<UnzipStatus, TransferFileList, UpdateAction>(Id(HotUpdateEventType::UnzipFail), status, kept,
                                                                            [this] { StartUnzip(); });
        return;
    }
    // UnzipSuccess has to go out before the completion, because GameUpdateHelper unbinds its
    // unpack relays when HotUpdateComplete arrives.
    EventCenter::Broadcast<TransferFileList>(Id(HotUpdateEventType::UnzipSuccess), kept);
    OnUpdateComplete();
    CLogger::Log("GameUpdateMgr::OnUnzipFinished()!");
}

// The common end for an updated client and for one with nothing to update. Listeners are called
// before Dispose, so the members are still in place while they run.
void GameUpdateMgr::OnUpdateComplete() {
    EventCenter::Broadcast(Id(HotUpdateEventType::HotUpdateComplete));
    Dispose();
}

// May run more than once, for example from a listener and then from OnUpdateComplete: the second
// run finds the pointers null and does nothing more. The manifest addresses are kept, so
// RequestRemoteVersionCode still works after an update.
void GameUpdateMgr::Dispose() {
    _updateList.clear();
    completedFiles_.clear();
    StopProgressTick();
    if (_downloadMgr) {
        // The service is stopped before the manager is disposed and released, so no worker is left
        // running on it.
        if (_downloadMgr->IsServiceRunning()) _downloadMgr->StopService();
        _downloadMgr->Dispose();
        _downloadMgr.reset();
    }
    // Dispose can be reached from the unpack job's own callback, through OnUnzipFinished, and
    // destroying the job there would destroy the object that is still making the call. It is set
    // aside until the next check. The test matters too: moving a null pointer over would destroy a
    // job set aside moments before.
    if (_unzipThread) retiredUnzipThread_ = std::move(_unzipThread);
}

// Goes further than Dispose: the set-aside job is released and the addresses are cleared, so
// RequestRemoteVersionCode fails again until a new check.
void GameUpdateMgr::ResetForTesting() {
    Dispose();
    retiredUnzipThread_.reset();
    _versionManifestUrl.clear();
    _projectManifestUrl.clear();
    _isDownloadFromSourceResServer = false;
    _currentTaskIndex = 0;
}

// A plain query that leaves the state of the update alone and broadcasts nothing itself; the
// answer goes to the two callbacks. If the local version cannot be loaded, failedCb runs before
// this method returns. An empty failedCb is allowed on that path.
void GameUpdateMgr::RequestRemoteVersion(FailedCallback failedCb, FinishCallback finishCb, const std::string& domain,
                                         const std::string& appCode, std::int32_t platform, const std::string& channel,
                                         std::int32_t versionCode, const std::string& packageName) {
    auto& versions = VersionMgr::Instance();
    if (!versions.LoadLocalVersionCode()) {
        if (failedCb) failedCb("VersionMgr::LoadLocalVersionCode(), LocalVersionCode is null!");
        return;
    }
    RunRoutine(versions.RequestRemoteVersionCode(
        VersionManifestUrl(domain, appCode, platform, channel, versions.localVersion(), versionCode, packageName), std::move(failedCb),
        std::move(finishCb)));
}

// Asks again at the address of the last check. That address is stored once CheckUpdate has loaded
// the local version, so a check that ended before that point does not count.
void GameUpdateMgr::RequestRemoteVersionCode(FailedCallback failedCb, FinishCallback finishCb) {
    if (_versionManifestUrl.empty()) {
        if (failedCb) failedCb("GameUpdateMgr::RequestRemoteVersionCode() - no version manifest address yet: run CheckUpdate first");
        return;
    }
    RunRoutine(VersionMgr::Instance().RequestRemoteVersionCode(_versionManifestUrl, std::move(failedCb), std::move(finishCb)));
}

}  // namespace Framework::HotUpdate
