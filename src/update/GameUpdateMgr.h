// The client's own hot update before play: the version check, the project manifest, the decision,
// the free-space test, the resumable download into the temporary folder, the unpack into the
// resource folder and the completion. Every step is an event on EventCenter (HotUpdateEventType,
// listener types in HotUpdateEvents); where the flow needs the scripts' decision it hands an
// UpdateAction along with the event and waits until someone runs it (GameUpdateHelper::DoNext).
//
// Main thread only: the manifest routines run on MainThreadRunner, the progress tick and the
// download results on Scheduler, the unpack result through the job's routine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "update/DownloadMgr.h"
#include "update/HotUpdateDefs.h"
#include "update/UnzipThread.h"
#include "update/VersionData.h"

namespace Framework::HotUpdate {

class GameUpdateMgr : public Singleton<GameUpdateMgr> {
    KIV_TYPE(GameUpdateMgr, Singleton<GameUpdateMgr>, "Framework.HotUpdate.GameUpdateMgr")

    using FailedCallback = std::function<void(const std::string&)>;
    using FinishCallback = std::function<void(const std::shared_ptr<ResponseVersionManifestData>&)>;

    static constexpr float kDownloadProgressTickInterval = 0.03333f;
    // Room the unpack needs beyond the bytes still to fetch.
    static constexpr std::int64_t kDiskSpaceMargin = 52428800;
    // The phone's Java class that tells the free internal storage, and its method.
    static constexpr const char* kStorageJavaClass = "com.kiv.platform.StorageUtil";
    static constexpr const char* kAvailableInternalSizeMethod = "getAvailableInternalSize";

    GameUpdateMgr();
    ~GameUpdateMgr() override;

    // Loads the local version, builds both manifest addresses of the six- or four-value form and
    // runs the update.
    void CheckUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                     std::int32_t versionCode, const std::string& packageName);
    void CheckUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel);
    // Runs the update against the two manifests.
    void CheckUpdate(const std::string& versionManifestUrl, const std::string& projectManifestUrl);

    // A version query that starts no update, posts no event and changes no state.
    void RequestRemoteVersion(FailedCallback failedCb, FinishCallback finishCb, const std::string& domain, const std::string& appCode,
                              std::int32_t platform, const std::string& channel, std::int32_t versionCode,
                              const std::string& packageName);
    // The same query at the version manifest of the last check.
    void RequestRemoteVersionCode(FailedCallback failedCb, FinishCallback finishCb);

    // The next (re)start of the download fetches from the project manifest's backup root.
    void SetDownloadFromSourceResServer() { _isDownloadFromSourceResServer = true; }

    // The addresses of the two forms; the domain gets "https://" in front when it names no scheme.
    static std::string VersionManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                          const std::string& channel, const std::string& localVersion, std::int32_t versionCode,
                                          const std::string& packageName);
    static std::string ProjectManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                          const std::string& channel, const std::string& localVersion, std::int32_t versionCode,
                                          const std::string& packageName);
    static std::string VersionManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                          const std::string& channel, const std::string& localVersion);
    static std::string ProjectManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                          const std::string& channel, const std::string& localVersion);
    static std::string WithScheme(const std::string& domain);
    // The free internal storage in bytes from the phone's Java storage class; -1 when it cannot be
    // told (logged under `who`).
    static std::int64_t QueryFreeStorage(const std::string& who);

    // For tests and tools.
    const std::string& versionManifestUrl() const { return _versionManifestUrl; }
    const std::string& projectManifestUrl() const { return _projectManifestUrl; }
    bool isDownloadFromSourceResServer() const { return _isDownloadFromSourceResServer; }
    const std::vector<std::string>& updateList() const { return _updateList; }
    Download::DownloadMgr* downloadMgr() const { return _downloadMgr.get(); }
    // Drops the flow and its state, as a new manager would start.
    void ResetForTesting();

private:
    void UpdateVersion();
    void UpdateResource();
    void DownloadUpdateList();
    void OnFileDownload(const Download::DownloadTaskPtr& task);
    void OnAllDownloaded(const Download::DownloadTaskPtr& task);
    void StartUnzip();
    void OnUnzipFinished(UnzipStatus status, const TransferFileList& files);
    void OnUpdateComplete();
    void Dispose();
    void OnProgressTick();
    void StopProgressTick();

    std::unique_ptr<Download::DownloadMgr> _downloadMgr;
    std::unique_ptr<UnzipThread> _unzipThread;
    // A released unpack job waits here until the next check: it is released from inside its own
    // result callback.
    std::unique_ptr<UnzipThread> retiredUnzipThread_;
    std::string _versionManifestUrl;
    std::string _projectManifestUrl;
    bool _isDownloadFromSourceResServer = false;
    // Distinct files of _updateList completed since the download phase last (re)started: a retry
    // submits the whole list again, and files already in report their completion once more.
    std::int32_t _currentTaskIndex = 0;
    std::set<std::string> completedFiles_;
    std::vector<std::string> _updateList;
};

}  // namespace Framework::HotUpdate
