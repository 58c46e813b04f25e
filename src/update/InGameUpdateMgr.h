// In-game downloads: during play scripts fetch named groups of files that the package does not
// carry. The remote in-game manifest lists what can be fetched; the local download manifest what
// the client holds. The manager answers the state of a group, queues groups, downloads a group's
// missing and changed files with its own download service into the second temporary folder, and
// then moves them into the resource folder (MoveFileThread) or unpacks them there (UnzipThread).
// Every step is an event of InGameUpdateEventType on EventCenter; BindEvents adds relays that
// pass them on to the script functions registered with AddListener, and keep the action of an
// event that waits for the scripts, which DoNext runs.
//
// One group is current at a time: a group started while another downloads, or while another's
// start notice (104) waits for DoNext, joins the queue. The manager also keeps the folders that a
// full clean-up of the local resources spares (VersionMgr::DeleteAllLocal asks it).
//
// Main thread only, but for the file-move thread, which records into the local manifest (that
// has a lock of its own).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Routine.h"
#include "startup/LuaHandlerEntry.h"
#include "update/DownloadManifestData.h"
#include "update/DownloadMgr.h"
#include "update/InGameUpdateDefs.h"
#include "update/MoveFileThread.h"
#include "update/UnzipThread.h"
#include "update/VersionMgr.h"

namespace Framework::InGameUpdate {

class InGameUpdateMgr : public Singleton<InGameUpdateMgr> {
    KIV_TYPE(InGameUpdateMgr, Singleton<InGameUpdateMgr>, "Framework.InGameUpdate.InGameUpdateMgr")

    static constexpr float kDownloadProgressTickInterval = 0.03333f;
    // Room beyond the bytes still to fetch.
    static constexpr std::int64_t kDiskSpaceMargin = 52428800;

    InGameUpdateMgr();
    ~InGameUpdateMgr() override;

    // Empties the started groups and the queue, makes the download service (MD5 checks of plain
    // files as given; archives and scripts are always checked), the local manifest unless there
    // is one, and an empty handler map.
    void Init(bool isCheckMD5 = true);
    void BindEvents();
    // Throws EventCenter::ListenerException when the relays were never bound.
    void UnbindEvents();
    // Throws std::invalid_argument for an id that has a function already.
    void AddListener(InGameUpdateEventType eventTypeId, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);
    void RemoveListener(InGameUpdateEventType eventTypeId);
    // Runs the kept action; it stays kept.
    void DoNext();

    // The manifest at "<domain>/manifest/<appCode>/ingameupdate.manifest?p=..&c1=.."; a domain
    // without a scheme is reached over https.
    void RequestDownloadManifest(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel);
    void RequestDownloadManifest(const std::string& manifestUrl);
    void SetDownloadFromSourceResServer() { _isDownloadFromSourceResServer = true; }
    void ChangeRemoteManifestDataUrl(const std::string& packageUrl, const std::string& packageUrl_backup);
    void UseDownloadFileUnzipMode() { _isUnzip = true; }

    std::int64_t GetRemoteAssetDownloadTotalSize(const std::vector<std::string>& fileList) const;
    AssetsDownloadState GetAssetsDownloadState(const std::string& groupKey, const std::vector<std::string>& fileList) const;
    // False for a group already started (logged), and before any remote manifest was loaded.
    bool StartDownload(const std::string& groupKey, const std::vector<std::string>& groupFiles);
    void StopAllDownload();

    void AddInGameUpdateResDir(const std::string& folder);
    const std::vector<std::string>& GetInGameUpdateResDir() const { return InGameUpdateResDir; }
    std::string GetLocalManifestDataPath();
    static std::string GetTempBreakpointLocalManifestDataPath();

    // What a full clean-up of the local resources spares: the in-game folders, the local
    // manifest and the resume record.
    HotUpdate::LocalKeepList KeepList();

    static std::string ManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel);

    // For tests and tools.
    const std::string& ingameupdateManifestUrl() const { return _ingameupdateManifestUrl; }
    bool isDownloading() const { return _isDownloading; }
    bool isDownloadFromSourceResServer() const { return _isDownloadFromSourceResServer; }
    const std::shared_ptr<DownloadManifestData>& remoteManifestData() const { return _remoteManifestData; }
    const std::shared_ptr<LocalDownloadManifestData>& localManifestData() const { return _localManifestData; }
    Download::DownloadMgr* downloadMgr() const { return _downloadMgr.get(); }
    std::size_t pendingCount() const { return _pendingQueue.size(); }
    bool HasNextAction() const { return static_cast<bool>(_nextAction); }
    // The application quits: stops every download, waits for a move or unpack in progress and
    // lets go of the download service and the script functions.
    void ReleaseAtQuit();
    // Waits for a move or unpack in progress and drops every state, as a new manager would start.
    void ResetForTesting();

private:
    void RunManifestRequest();
    void CheckDownload(const std::string& groupKey, const std::vector<Download::DownloadFileInfo>& downloadList);
    void DownloadNow();
    void OnFileDownload(const Download::DownloadTaskPtr& task);
    void OnAllDownloaded();
    void OnUnzipFinished(UnzipStatus status, const HotUpdate::TransferFileList& files, const std::vector<Download::DownloadFileInfo>& extracted);
    void OnMoveFinished();
    // A move or unpack that failed: 103 for a full disk, else 108 with the status; then the group ends.
    void EndGroupInFailure(const std::string& key, UnzipStatus status);
    // The next queued group is checked, or the service stopped and disposed. After a failure the
    // service is disposed first, so that the failed group's queued files go.
    void FinishGroup(bool endedWell);
    void DisposeService();
    void OnProgressTick();
    void StopProgressTick();
    void RemoveGroup(const std::string& groupKey);
    void Keep(const UpdateAction& action) { _nextAction = action; }
    LuaHandlerEntry* Handler(InGameUpdateEventType id);
    void EnsureLocalManifest();
    void EnsureService();
    void RetireSteps();

    // The relays, built the same way for binding and unbinding so that they compare equal; op
    // gets each with its id.
    template <class Op>
    void ForEachRelay(Op op);
    InGameUpdateEvents::None ManifestSuccessRelay();
    InGameUpdateEvents::Action ManifestFailedRelay();
    InGameUpdateEvents::Group DiskSpaceRelay();
    InGameUpdateEvents::GroupBytesAction StartNotifyRelay();
    InGameUpdateEvents::GroupBytes ProgressRelay();
    InGameUpdateEvents::GroupTaskAction FailRelay();
    InGameUpdateEvents::Group SuccessRelay();
    InGameUpdateEvents::GroupStatus UnzipFailRelay();

    std::shared_ptr<DownloadManifestData> _remoteManifestData;
    std::shared_ptr<LocalDownloadManifestData> _localManifestData;
    std::unique_ptr<Download::DownloadMgr> _downloadMgr;
    bool isCheckMD5_ = true;
    bool _isDownloadFromSourceResServer = false;
    std::string _ingameupdateManifestUrl;
    std::vector<std::string> _downloadingGroupList;
    std::vector<std::string> _downloadingList;
    std::deque<DownloadGroup> _pendingQueue;
    bool _isDownloading = false;
    // Set while the current group's start notice waits for its action.
    bool awaitingStart_ = false;
    // Moves with every check: a start action runs only for the check that handed it out.
    std::uint64_t startToken_ = 0;
    std::int32_t _currDownloadingIdx = 0;
    std::set<std::string> completedFiles_;
    std::string _currDownloadingGroup;
    // The paths of the current group, for its download-again action.
    std::vector<std::string> currentGroupFiles_;
    bool _isUnzip = false;
    std::unique_ptr<HotUpdate::UnzipThread> _unzipThread;
    std::unique_ptr<MoveFileThread> _moveFileThread;
    // Steps that ended from inside their own callback wait here until the next group's step.
    std::vector<std::unique_ptr<HotUpdate::UnzipThread>> retiredUnzips_;
    std::vector<std::unique_ptr<MoveFileThread>> retiredMoves_;
    std::vector<std::unique_ptr<Download::DownloadMgr>> retiredServices_;
    std::vector<std::string> InGameUpdateResDir;
    std::map<InGameUpdateEventType, LuaHandlerEntry> _handlerMap;
    UpdateAction _nextAction;
    engine::RoutineHandle manifestRoutine_;
    // Actions and relays of this manager test it, so that one run after the manager went does
    // nothing.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace Framework::InGameUpdate
