/*
 * Downloads groups of files during play, one group at a time, and reports its progress to the
 * scripts. After a successful manifest request, StartDownload compares a group with the local and
 * remote manifests, and CheckDownload queues it or resumes its transfer and asks for the go-ahead.
 * The file results lead to an unpack or move step, whose end reaches FinishGroup, which checks the
 * next queued group. Events go through EventCenter; the relays bound by BindEvents pass them to
 * the script functions and take ended groups off _downloadingGroupList. _isDownloading and
 * awaitingStart_ together keep a second group waiting.
 */
#include "update/InGameUpdateMgr.h"

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/CLogger.h"
#include "core/EventCenter.h"
#include "core/MainThreadRunner.h"
#include "core/Scheduler.h"
#include "engine/WebRequest.h"
#include "resources/FileUtils.h"
#include "update/DownloadErrorWrap.h"
#include "update/GameUpdateMgr.h"
#include "update/VersionMgr.h"

namespace Framework::InGameUpdate {

namespace {

using Download::DownloadFileInfo;
using Download::DownloadStatus;
using Download::DownloadTaskPtr;
using E = InGameUpdateEventType;

int Id(E type) { return static_cast<int>(type); }

// Names a status for the log. The switch has no default, so a value outside the enumerators
// reaches the end and is shown as its number.
std::string StatusName(UnzipStatus status) {
    switch (status) {
        case UnzipStatus::Init: return "Init";
        case UnzipStatus::Processing: return "Processing";
        case UnzipStatus::Success: return "Success";
        case UnzipStatus::DiskFull: return "DiskFull";
        case UnzipStatus::ThreadAbort: return "ThreadAbort";
        case UnzipStatus::Exception: return "Exception";
        case UnzipStatus::NotFound: return "NotFound";
    }
    return std::to_string(static_cast<int>(status));
}

// A script function called from a relay: a script error is the script's, logged, and the flow
// goes on as if the function had returned.
template <class... A>
void CallHandler(const LuaHandlerEntry* found, const A&... args) {
    // An event without a script function is a normal case: the relay has done its own bookkeeping
    // by then, and only the call is dropped.
    if (found == nullptr) return;
    // A copy: the function may replace the handlers (Init, RemoveListener) while it runs.
    LuaHandlerEntry entry = *found;
    try {
        entry.Call(args...);
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("InGameUpdateMgr - a script handler failed: ") + e.what());
    }
}

// A listener of the id's type that runs `relay` while the manager lives.
template <class... A, class F>
Callback<A...> Relay(InGameUpdateMgr* self, const std::shared_ptr<int>& life, F relay) {
    // The life token is held weakly: once life_ is destroyed or replaced, a relay still bound on
    // EventCenter does nothing and does not touch the raw self pointer.
    return Callback<A...>(self, [self, weak = std::weak_ptr<int>(life), relay](const A&... args) {
        if (!weak.expired()) relay(*self, args...);
    });
}

}  // namespace

InGameUpdateMgr::InGameUpdateMgr() = default;

// The manifest routine and the progress tick both hold a plain this without a life check, so they
// are ended here before the members go.
InGameUpdateMgr::~InGameUpdateMgr() {
    manifestRoutine_.Stop();
    StopProgressTick();
}

// Starts over with no groups and no script functions, so listeners have to be added after this
// call. Raising startToken_ voids a start action that a script may still hold. isCheckMD5_ is set
// before EnsureService because the new service takes it in its constructor.
void InGameUpdateMgr::Init(bool isCheckMD5) {
    _downloadingGroupList.clear();
    _pendingQueue.clear();
    _isDownloading = false;
    awaitingStart_ = false;
    ++startToken_;
    isCheckMD5_ = isCheckMD5;
    if (_downloadMgr) {
        // Init may run inside the old service's own delivery: it is stopped here and kept until
        // the next group's download.
        DisposeService();
        // Moving the pointer out leaves _downloadMgr null, which is what makes EnsureService below
        // build a new service.
        retiredServices_.push_back(std::move(_downloadMgr));
    }
    EnsureService();
    EnsureLocalManifest();
    _handlerMap.clear();
}

void InGameUpdateMgr::EnsureService() {
    if (_downloadMgr) return;
    _downloadMgr = std::make_unique<Download::DownloadMgr>(FileUtils::LocalTempResRootPath2(), InGameUpdateDefs::kBreakpointTransferInfoFile(),
                                                           isCheckMD5_);
    // Its watch lets go of the service at quit, also of one that never ran.
    Download::DownloadServiceWatch::Instance();
}

void InGameUpdateMgr::EnsureLocalManifest() {
    // Created once and then shared: MoveFileThread is handed this same object, so both work on one
    // set of entries.
    if (_localManifestData) return;
    _localManifestData = std::make_shared<LocalDownloadManifestData>();
    _localManifestData->Init();
}

// --- Events and the scripts' functions -----------------------------------------------------

void InGameUpdateMgr::AddListener(InGameUpdateEventType eventTypeId, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    // One function per event. Without this test emplace would keep the old entry and drop the new
    // one without a word.
    if (_handlerMap.contains(eventTypeId)) {
        throw std::invalid_argument("InGameUpdateMgr.AddListener: event " + std::to_string(Id(eventTypeId)) +
                                    " has a function already; RemoveListener first");
    }
    _handlerMap.emplace(eventTypeId, LuaHandlerEntry(std::move(handler), std::move(handlerTarget)));
}

void InGameUpdateMgr::RemoveListener(InGameUpdateEventType eventTypeId) { _handlerMap.erase(eventTypeId); }

// The pointer leads into the map and dies with its entry, which RemoveListener and Init erase;
// CallHandler therefore copies the entry before calling it.
LuaHandlerEntry* InGameUpdateMgr::Handler(InGameUpdateEventType id) {
    const auto it = _handlerMap.find(id);
    return it == _handlerMap.end() ? nullptr : &it->second;
}

// Runs the step the last waiting event handed along. The action is not cleared, so a second call
// runs it again: a start is then stopped by its token test, and a group retry by the duplicate
// test while the group is still listed.
void InGameUpdateMgr::DoNext() {
    if (!_nextAction) return;
    // A copy: the action may post an event that replaces the kept one.
    const UpdateAction action = _nextAction;
    action();
}

void InGameUpdateMgr::RemoveGroup(const std::string& groupKey) {
    _downloadingGroupList.erase(std::remove(_downloadingGroupList.begin(), _downloadingGroupList.end(), groupKey), _downloadingGroupList.end());
}

InGameUpdateEvents::None InGameUpdateMgr::ManifestSuccessRelay() {
    return Relay<>(this, life_, [](InGameUpdateMgr& m) { CallHandler(m.Handler(E::RequestDownloadManifestSuccess)); });
}

InGameUpdateEvents::Action InGameUpdateMgr::ManifestFailedRelay() {
    return Relay<UpdateAction>(this, life_, [](InGameUpdateMgr& m, const UpdateAction& again) {
        // Kept before the script function runs, so that a DoNext from inside that function gets
        // this action and not an earlier one.
        m.Keep(again);
        CallHandler(m.Handler(E::RequestDownloadManifestFailed));
    });
}

InGameUpdateEvents::Group InGameUpdateMgr::DiskSpaceRelay() {
    return Relay<std::string>(this, life_, [](InGameUpdateMgr& m, const std::string& key) {
        m.RemoveGroup(key);
        CallHandler(m.Handler(E::DiskSpaceInsufficient), key);
    });
}

InGameUpdateEvents::GroupBytesAction InGameUpdateMgr::StartNotifyRelay() {
    return Relay<std::string, std::int64_t, std::int64_t, UpdateAction>(
        this, life_, [](InGameUpdateMgr& m, const std::string& key, std::int64_t received, std::int64_t total, const UpdateAction& start) {
            m.Keep(start);
            CallHandler(m.Handler(E::StartDownloadNotify), key, received, total);
        });
}

InGameUpdateEvents::GroupBytes InGameUpdateMgr::ProgressRelay() {
    return Relay<std::string, std::int64_t, std::int64_t>(this, life_, [](InGameUpdateMgr& m, const std::string& key, std::int64_t received, std::int64_t total) {
        CallHandler(m.Handler(E::GroupDownloadProgress), key, received, total);
    });
}

InGameUpdateEvents::GroupTaskAction InGameUpdateMgr::FailRelay() {
    return Relay<std::string, DownloadTaskPtr, UpdateAction>(
        this, life_, [](InGameUpdateMgr& m, const std::string& key, const DownloadTaskPtr& task, const UpdateAction& again) {
            // The key goes before the script function is called; otherwise a retry from inside it
            // would be refused by StartDownload as already queued.
            m.RemoveGroup(key);
            m.Keep(again);
            if (task) CallHandler(m.Handler(E::GroupDownloadFail), task->file, task->url, task->errorCode);
        });
}

InGameUpdateEvents::Group InGameUpdateMgr::SuccessRelay() {
    return Relay<std::string>(this, life_, [](InGameUpdateMgr& m, const std::string& key) {
        m.RemoveGroup(key);
        CallHandler(m.Handler(E::GroupDownloadSuccess), key);
    });
}

InGameUpdateEvents::GroupStatus InGameUpdateMgr::UnzipFailRelay() {
    return Relay<std::string, UnzipStatus>(this, life_, [](InGameUpdateMgr& m, const std::string& key, UnzipStatus status) {
        m.RemoveGroup(key);
        // Scripts receive the status as its number, while listeners on EventCenter get the
        // enumerator.
        CallHandler(m.Handler(E::GroupUnZipFail), key, static_cast<int>(status));
    });
}

// The single table of ids and relays for both binding and unbinding. Relays are built anew on each
// pass, so an entry missing here is neither added nor removed. The relays for the end events also
// take the group's key off _downloadingGroupList; while they are unbound, a key stays listed until
// Init or StopAllDownload clears the list.
template <class Op>
void InGameUpdateMgr::ForEachRelay(Op op) {
    op(Id(E::RequestDownloadManifestSuccess), ManifestSuccessRelay());
    op(Id(E::RequestDownloadManifestFailed), ManifestFailedRelay());
    op(Id(E::DiskSpaceInsufficient), DiskSpaceRelay());
    op(Id(E::StartDownloadNotify), StartNotifyRelay());
    op(Id(E::GroupDownloadProgress), ProgressRelay());
    op(Id(E::GroupDownloadFail), FailRelay());
    op(Id(E::GroupDownloadSuccess), SuccessRelay());
    op(Id(E::GroupUnZipFail), UnzipFailRelay());
}

void InGameUpdateMgr::BindEvents() {
    ForEachRelay([](int id, const auto& relay) { EventCenter::AddListener(id, relay); });
}

void InGameUpdateMgr::UnbindEvents() {
    ForEachRelay([](int id, const auto& relay) { EventCenter::RemoveListener(id, relay); });
}

// --- The manifest ----------------------------------------------------------------------------

std::string InGameUpdateMgr::ManifestUrl(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel) {
    // App code "a", platform 2 and channel "c" give the path
    // /manifest/a/ingameupdate.manifest?p=2&c1=c after the domain; WithScheme adds the scheme
    // where the domain has none.
    return HotUpdate::GameUpdateMgr::WithScheme(domain) + "/manifest/" + appCode + "/ingameupdate.manifest?p=" + std::to_string(platform) +
           "&c1=" + channel;
}

void InGameUpdateMgr::RequestDownloadManifest(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                              const std::string& channel) {
    RequestDownloadManifest(ManifestUrl(domain, appCode, platform, channel));
}

// Each request goes back to the main package root. A retry passes _ingameupdateManifestUrl itself
// as the argument, so the assignment below can be a self-assignment, which std::string allows.
void InGameUpdateMgr::RequestDownloadManifest(const std::string& manifestUrl) {
    _isDownloadFromSourceResServer = false;
    _ingameupdateManifestUrl = manifestUrl;
    RunManifestRequest();
}

// Fetches the manifest in a routine that is entered twice: the first pass finds no request, sends
// one and waits for it; the second finds it, takes it and reads the answer. Every failure in the
// routine goes through fail, which posts the event with a retry action.
void InGameUpdateMgr::RunManifestRequest() {
    MainThreadRunner* runner = MainThreadRunner::Instance();
    if (runner == nullptr) {
        CLogger::LogWarn("InGameUpdateMgr - the application is quitting; the manifest request is not sent");
        return;
    }
    const std::string url = _ingameupdateManifestUrl;
    const std::weak_ptr<int> life = life_;
    // The retry asks for the address stored when it runs, which may be a newer one than the
    // request that failed. Both the event and the retry test the life token first.
    auto fail = [this, life] {
        if (life.expired()) return;
        EventCenter::Broadcast<UpdateAction>(Id(E::RequestDownloadManifestFailed), [this, life] {
            if (!life.expired()) RequestDownloadManifest(_ingameupdateManifestUrl);
        });
    };
    // A shared holder, because the routine's function object may be copied: all copies must see
    // the request that the first pass stored.
    auto request = std::make_shared<std::shared_ptr<engine::WebRequest>>();
    manifestRoutine_ = runner->StartRoutine([this, url, request, fail]() -> engine::Wait {
        if (!*request) {
            // The manifest decides what the client downloads: only authentic sources.
            std::string why;
            if (!FileUtils::IsAllowedRemoteRoot(url, &why)) {
                CLogger::LogError("InGameUpdateMgr::_RequestDownloadManifest() - error:refused manifest address [" + url + "]: " + why);
                fail();
                return engine::Wait::Done();
            }
            *request = engine::WebRequest::Get(HotUpdate::VersionMgr::WithCacheBuster(url));
            (*request)->SetStallTimeout(HotUpdate::VersionMgr::kManifestStallSeconds);
            return engine::Wait::For((*request)->SendWebRequest());
        }
        // Released in every case.
        const std::shared_ptr<engine::WebRequest> done = std::move(*request);
        if (!done->error().empty()) {
            CLogger::LogError("InGameUpdateMgr::_RequestDownloadManifest() - error:" + done->error());
            fail();
            return engine::Wait::Done();
        }
        std::string why;
        auto record = DownloadManifestData::FromJson(done->data(), &why);
        if (!record) {
            CLogger::LogError("InGameUpdateMgr::_RequestDownloadManifest() - parse ingameupdate.manifest exception:" + why);
            fail();
            return engine::Wait::Done();
        }
        if (record->version.empty()) {
            CLogger::LogError("InGameUpdateMgr::_RequestDownloadManifest() - failed: ingameupdate.manifest文件为空！");
            fail();
            return engine::Wait::Done();
        }
        // The record is replaced only after every test has passed, so a failed request leaves the
        // previous manifest in use. The local manifest is loaded before the event because a script
        // may ask for group states or start a download from its handler.
        _remoteManifestData = std::move(record);
        EnsureLocalManifest();
        _localManifestData->Load();
        EventCenter::Broadcast(Id(E::RequestDownloadManifestSuccess));
        return engine::Wait::Done();
    });
}

// Takes effect at the next DownloadNow, which reads the root from the manifest at that moment. The
// next successful request brings a new record and with it the server's own addresses.
void InGameUpdateMgr::ChangeRemoteManifestDataUrl(const std::string& packageUrl, const std::string& packageUrl_backup) {
    if (!_remoteManifestData) return;
    _remoteManifestData->packageUrl = packageUrl;
    _remoteManifestData->packageUrl_backup = packageUrl_backup;
}

// --- Queries -----------------------------------------------------------------------------------

std::int64_t InGameUpdateMgr::GetRemoteAssetDownloadTotalSize(const std::vector<std::string>& fileList) const {
    if (!_remoteManifestData) return 0;
    // Adds up the server's sizes whether or not a file is already held, and skips paths the
    // manifest lacks. With a at 100 bytes and b at 50, the list a, b, x gives 150; a path named
    // twice counts twice.
    std::int64_t total = 0;
    for (const auto& path : fileList) {
        if (const auto remote = _remoteManifestData->Find(path)) total += remote->size;
    }
    return total;
}

AssetsDownloadState InGameUpdateMgr::GetAssetsDownloadState(const std::string& groupKey, const std::vector<std::string>& fileList) const {
    if (fileList.empty()) CLogger::LogError("InGameUpdateMgr::GetAssetsDownloadState() - 参数不能为null！");
    if (std::find(_downloadingGroupList.begin(), _downloadingGroupList.end(), groupKey) != _downloadingGroupList.end()) {
        return AssetsDownloadState::Downloading;
    }
    // The first file that is not current decides. If a is outdated and b is not held, the list a,
    // b gives HasNewUpdate and b, a gives DidNotDownloaded.
    for (const auto& path : fileList) {
        const auto local = _localManifestData ? _localManifestData->GetLocalFileInfo(path) : std::nullopt;
        if (!local) return AssetsDownloadState::DidNotDownloaded;
        // Without a remote manifest there is nothing to compare with, so a held file counts as
        // current.
        if (_remoteManifestData) {
            if (const auto remote = _remoteManifestData->Find(local->path); remote && remote->md5 != local->md5) {
                return AssetsDownloadState::HasNewUpdate;
            }
        }
    }
    return AssetsDownloadState::Latest;
}

// --- Groups ------------------------------------------------------------------------------------

bool InGameUpdateMgr::StartDownload(const std::string& groupKey, const std::vector<std::string>& groupFiles) {
    // An empty list is logged but not refused: it goes on to CheckDownload as a group with nothing
    // to fetch.
    if (groupFiles.empty()) CLogger::LogError("InGameUpdateMgr::StartDownload() - 参数不能为null！");
    if (std::find(_downloadingGroupList.begin(), _downloadingGroupList.end(), groupKey) != _downloadingGroupList.end()) {
        CLogger::Log("分组 " + groupKey + " 已添加到下载队列！");
        return false;
    }
    if (!_remoteManifestData) {
        CLogger::LogError("InGameUpdateMgr::StartDownload() - no in-game manifest is loaded: the group " + groupKey +
                          " cannot be started before RequestDownloadManifest succeeded");
        return false;
    }
    EnsureLocalManifest();
    // Listed before CheckDownload, which may post the group's end event at once; the relay for
    // that event must find the key to remove it.
    _downloadingGroupList.push_back(groupKey);
    std::vector<DownloadFileInfo> downloadList;
    std::set<std::string> listed;
    for (const auto& path : groupFiles) {
        // A path named twice is one file.
        if (!listed.insert(path).second) continue;
        const auto remote = _remoteManifestData->Find(path);
        // A held file is fetched only when the server lists it with another MD5; one the server no
        // longer lists is left alone. A file not held is fetched if the server knows it, and
        // otherwise logged and left out while the rest of the group goes on.
        if (const auto local = _localManifestData->GetLocalFileInfo(path)) {
            if (remote && remote->md5 != local->md5) downloadList.push_back(*remote);
        } else if (remote) {
            downloadList.push_back(*remote);
        } else {
            CLogger::LogError("InGameUpdateMgr::StartDownload() - _remoteManifestData doesn't contains file: " + path);
        }
    }
    CheckDownload(groupKey, downloadList);
    // True means the group was accepted, not that a transfer runs: it may be queued, awaiting its
    // go-ahead, or already ended.
    return true;
}

// Makes the group the current one, or queues it while another downloads or awaits its go-ahead.
// FinishGroup comes back here for each queued group, so this method and FinishGroup call each
// other until a group has to wait or the queue is empty.
void InGameUpdateMgr::CheckDownload(const std::string& groupKey, const std::vector<DownloadFileInfo>& downloadList) {
    if (_isDownloading || awaitingStart_) {
        // The list is stored as compared now; the manifests are not consulted again when the
        // group's turn comes.
        _pendingQueue.push_back(DownloadGroup{groupKey, downloadList});
        return;
    }
    _currDownloadingGroup = groupKey;
    currentGroupFiles_.clear();
    // Keeps the paths of the whole list, apart from _downloadingList, because a retry after a
    // failure hands them to StartDownload for a new comparison.
    for (const auto& file : downloadList) currentGroupFiles_.push_back(file.path);
    EnsureService();
    try {
        _downloadingList = _downloadMgr->StartContinueTransfer(downloadList);
    } catch (const std::exception& e) {
        // The manifest reader refuses such lists already; one that slips through fails the group.
        CLogger::LogError(std::string("InGameUpdateMgr::_CheckDownload() - the group's file list is unusable: ") + e.what());
        EventCenter::Broadcast<std::string, UnzipStatus>(Id(E::GroupUnZipFail), groupKey, UnzipStatus::Exception);
        _isDownloading = false;
        FinishGroup(false);
        return;
    }
    // No file means no completion callback, and OnAllDownloaded would never be reached; the group
    // has to be ended here.
    if (_downloadingList.empty()) {
        CLogger::LogError("InGameUpdateMgr::_CheckDownload() -出现异常，这个下载组，没有要下载的文件，就抛出事件当下载完毕处理========" + groupKey);
        EventCenter::Broadcast<std::string>(Id(E::GroupDownloadSuccess), groupKey);
        _isDownloading = false;
        FinishGroup(true);
        return;
    }
    _currDownloadingIdx = 0;
    completedFiles_.clear();
    const std::int64_t total = _downloadMgr->TotalBytesToReceive();
    const std::int64_t received = _downloadMgr->TotalReceivedBytes();
    const std::int64_t remaining = total - received;
    // All bytes are already there, so neither space nor go-ahead is asked for. The list is still
    // submitted, because only the completion of its files leads on to the unpack or move.
    if (remaining <= 0) {
        DownloadNow();
        return;
    }
    const std::int64_t free = HotUpdate::GameUpdateMgr::QueryFreeStorage("InGameUpdateMgr::_CheckDownload()");
    // Only the bytes still to come count: of 100 with 40 received, 60 plus the margin must be
    // free. An answer of -1 means the free space is unknown and does not hold the download back.
    if (free != -1 && free < remaining + kDiskSpaceMargin) {
        CLogger::LogWarn("InGameUpdateMgr::_CheckDownload() - 磁盘空间必须至少是补丁包解压后大小+50MB, diskLeftSpace:" + std::to_string(free) +
                         ", 补丁包大小:" + std::to_string(remaining));
        EventCenter::Broadcast<std::string>(Id(E::DiskSpaceInsufficient), groupKey);
        return;
    }
    awaitingStart_ = true;
    // Ties the action to this check. If it takes token 1, StopAllDownload raises it to 2 and a
    // later check to 3, the old action finds awaitingStart_ true again but 1 is not 3, and it does
    // nothing.
    const std::uint64_t token = ++startToken_;
    const std::weak_ptr<int> life = life_;
    EventCenter::Broadcast<std::string, std::int64_t, std::int64_t, UpdateAction>(
        Id(E::StartDownloadNotify), groupKey, received, total, [this, life, token, groupKey] {
            if (life.expired()) return;
            // The go-ahead counts once, for the check that asked for it.
            if (!awaitingStart_ || token != startToken_) {
                CLogger::LogWarn("InGameUpdateMgr - the download of group " + groupKey + " is not waiting for its start");
                return;
            }
            awaitingStart_ = false;
            DownloadNow();
        });
}


void InGameUpdateMgr::DownloadNow() {
    // Chosen at the start itself, so a change of address made while the go-ahead was awaited still
    // counts. The manifest is present here, since StartDownload refuses a group without one.
    const std::string& root = _isDownloadFromSourceResServer ? _remoteManifestData->packageUrl_backup : _remoteManifestData->packageUrl;
    // Queued before the worker starts, so that it begins with this list.
    _downloadMgr->AsyncDownloadList(_downloadingList, root, FileUtils::LocalTempResRootPath2(),
                                    [this, life = std::weak_ptr<int>(life_)](const DownloadTaskPtr& task) {
                                        if (!life.expired()) OnFileDownload(task);
                                    });
    if (!_isDownloading) {
        _isDownloading = true;
        // After a group that ended well with another one queued, the service was left running and
        // is used again; after a failure it has been stopped and is started anew.
        if (!_downloadMgr->IsServiceRunning()) _downloadMgr->StartService();
        if (Scheduler* scheduler = Scheduler::Instance()) {
            const ScheduleHandler tick(this, &InGameUpdateMgr::OnProgressTick);
            // The tick also stays registered from one group to the next, so it is added only if
            // the scheduler does not have it yet.
            if (!scheduler->HasListener(tick)) scheduler->AddListener(tick, kDownloadProgressTickInterval);
        }
    }
}

void InGameUpdateMgr::OnProgressTick() {
    if (!_downloadMgr) return;
    EventCenter::Broadcast<std::string, std::int64_t, std::int64_t>(Id(E::GroupDownloadProgress), _currDownloadingGroup,
                                                                    _downloadMgr->TotalReceivedBytes(), _downloadMgr->TotalBytesToReceive());
}

void InGameUpdateMgr::StopProgressTick() {
    // Exists is asked first because this also runs from the destructor, when the scheduler may
    // already be gone.
    if (Scheduler::Exists()) Scheduler::Instance()->RemoveListener(ScheduleHandler(this, &InGameUpdateMgr::OnProgressTick));
}

// Receives the result of each file. Completions are counted until the list is full; any other
// status fails the whole group at once, with a retry action for all its files.
void InGameUpdateMgr::OnFileDownload(const DownloadTaskPtr& task) {
    if (!_downloadMgr) return;
    if (task->status == DownloadStatus::Complete) {
        // Each file of the list counts once.
        if (std::find(_downloadingList.begin(), _downloadingList.end(), task->file) == _downloadingList.end()) return;
        // With a list of three and the completions a, b, b, c, the second b is dropped here, so
        // the count reaches 3 only at c and OnAllDownloaded runs once.
        if (!completedFiles_.insert(task->file).second) return;
        ++_currDownloadingIdx;
        if (_currDownloadingIdx == static_cast<std::int32_t>(_downloadingList.size())) OnAllDownloaded();
        return;
    }
    CLogger::LogWarn("InGameUpdateMgr::_OnFileDownload() - Failed:" + task->url + "#" + std::to_string(_currDownloadingIdx) + "," +
                     Download::ToString(task->errorCode));
    // The resume record is written before FinishGroup disposes of the service, so that a retry can
    // continue from the bytes already received.
    _downloadMgr->SaveTransferProgress("SaveOnError:" + task->file);
    // Copies, because FinishGroup may start the next group, which overwrites both members while
    // the retry action still needs this group's values.
    const std::string key = _currDownloadingGroup;
    const std::vector<std::string> files = currentGroupFiles_;
    const std::weak_ptr<int> life = life_;
    EventCenter::Broadcast<std::string, DownloadTaskPtr, UpdateAction>(Id(E::GroupDownloadFail), key, task, [this, life, key, files] {
        if (!life.expired()) StartDownload(key, files);
    });
    _isDownloading = false;
    FinishGroup(false);
}

// Turns a complete transfer into its final step: an unpack when _isUnzip is set, otherwise a move
// of the files. The group stays current and _isDownloading stays true until that step reports its
// end.
void InGameUpdateMgr::OnAllDownloaded() {
    _downloadingList.clear();
    completedFiles_.clear();
    _downloadMgr->SaveTransferProgress("SaveOnAllDownloaded:");
    // Steps of earlier groups that have ended.
    std::erase_if(retiredUnzips_, [](const auto& step) { return !step->IsRunning(); });
    std::erase_if(retiredMoves_, [](const auto& step) { return !step->IsRunning(); });
    retiredServices_.clear();
    if (_isUnzip) {
        _unzipThread = std::make_unique<HotUpdate::UnzipThread>(_downloadMgr->transferMgr().AllFiles());
        _unzipThread->LocalTempResRootPath = FileUtils::LocalTempResRootPath2();
        _unzipThread->raisesLocalVersion = false;
        HotUpdate::UnzipThread* step = _unzipThread.get();
        _unzipThread->StartUnzip([this, step](UnzipStatus status, const HotUpdate::TransferFileList& files, const std::vector<DownloadFileInfo>& extracted) {
            // StopAllDownload moves a running step to the retired list, so its late result no
            // longer matches the current pointer and is dropped. The retired object is kept alive,
            // so a new step cannot get the same address while it is held.
            if (_unzipThread.get() != step) {
                CLogger::LogWarn("InGameUpdateMgr::UnzipThread() - an unpack that was let go has ended; its group is no longer followed");
                return;
            }
            OnUnzipFinished(status, files, extracted);
        });
        return;
    }
    _moveFileThread = std::make_unique<MoveFileThread>(_downloadMgr->AllTransferFiles(), _localManifestData);
    MoveFileThread* step = _moveFileThread.get();
    _moveFileThread->StartMoveFile([this, step] {
        if (_moveFileThread.get() != step) {
            CLogger::LogWarn("InGameUpdateMgr::MoveFileThread() - a file move that was let go has ended; its group is no longer followed");
            return;
        }
        // The move's callback carries no result; OnMoveFinished reads the status from the step
        // itself.
        OnMoveFinished();
    });
}

void InGameUpdateMgr::OnUnzipFinished(UnzipStatus status, const HotUpdate::TransferFileList& files, const std::vector<DownloadFileInfo>& extracted) {
    // Released from inside its own callback: kept until the next group's step.
    retiredUnzips_.push_back(std::move(_unzipThread));
    const std::string key = _currDownloadingGroup;
    if (status == UnzipStatus::Success) {
        // The downloaded files and those extracted from them are both recorded before the success
        // event, so a script asking for the state in its handler finds them held. Saving after
        // both loops writes the manifest once.
        for (const auto& file : files) _localManifestData->AddDownloadItem(DownloadFileInfo{file->path, file->md5, file->size, file->ver});
        for (const auto& file : extracted) _localManifestData->AddDownloadItem(file);
        _localManifestData->Save();
        EventCenter::Broadcast<std::string>(Id(E::GroupDownloadSuccess), key);
        // Cleared only after the event: a StartDownload from inside a handler is then queued, and
        // FinishGroup picks it up.
        _isDownloading = false;
        FinishGroup(true);
        return;
    }
    for (const auto& file : files) {
        CLogger::LogWarn("InGameUpdateMgr::UnzipThread() - Failed:" + file->path + "# status ====" + StatusName(status));
    }
    EndGroupInFailure(key, status);
}

void InGameUpdateMgr::OnMoveFinished() {
    // Read before the next line, which moves the step away and leaves _moveFileThread null.
    const UnzipStatus status = _moveFileThread->status();
    retiredMoves_.push_back(std::move(_moveFileThread));
    const std::string key = _currDownloadingGroup;
    if (status == UnzipStatus::Success) {
        // Unlike OnUnzipFinished, no entries are added here: the step was given the local manifest
        // when it was built.
        EventCenter::Broadcast<std::string>(Id(E::GroupDownloadSuccess), key);
        _isDownloading = false;
        FinishGroup(true);
        return;
    }
    // Nothing of the failed file was recorded; its download and the resume record stay for a retry.
    EndGroupInFailure(key, status);
}

// Shared end of a failed unpack or move. A full disk is posted as DiskSpaceInsufficient, the same
// event as the test before the download, so scripts handle both in one place; the other statuses
// go out as GroupUnZipFail.
void InGameUpdateMgr::EndGroupInFailure(const std::string& key, UnzipStatus status) {
    if (status == UnzipStatus::DiskFull) {
        EventCenter::Broadcast<std::string>(Id(E::DiskSpaceInsufficient), key);
    } else {
        EventCenter::Broadcast<std::string, UnzipStatus>(Id(E::GroupUnZipFail), key, status);
    }
    _isDownloading = false;
    FinishGroup(false);
}

// Goes on to the next queued group or shuts the transfer down. Callers must clear _isDownloading
// first; otherwise CheckDownload would put the group just taken from the queue back at its end.
void InGameUpdateMgr::FinishGroup(bool endedWell) {
    // A failed group's files still queued in the service go before the next group is checked.
    if (!endedWell) DisposeService();
    if (!_pendingQueue.empty()) {
        // Taken out before CheckDownload, which may come back into this method and must then see
        // the following group at the front.
        DownloadGroup next = std::move(_pendingQueue.front());
        _pendingQueue.pop_front();
        if (endedWell) CLogger::LogWarn("还有资源要下载，在队列表中，继续去下载==========" + next.groupKey);
        CheckDownload(next.groupKey, next.downloadList);
        return;
    }
    // After a failure with an empty queue this is the second disposal in a row, so
    // DownloadMgr::Dispose has to allow repeated calls.
    DisposeService();
    StopProgressTick();
    if (endedWell) CLogger::Log("=================全部下载完，解压完，关闭所有进程，对象=======================");
}

// Stops and empties the service but keeps the object, so the next group's EnsureService finds it
// and builds no new one.
void InGameUpdateMgr::DisposeService() {
    if (!_downloadMgr) return;
    if (_downloadMgr->IsServiceRunning()) _downloadMgr->StopService();
    _downloadMgr->Dispose();
}

// Clears both current step pointers without destroying the steps, which may still be running; the
// pointer tests in their callbacks then drop the results.
void InGameUpdateMgr::RetireSteps() {
    if (_unzipThread) retiredUnzips_.push_back(std::move(_unzipThread));
    if (_moveFileThread) retiredMoves_.push_back(std::move(_moveFileThread));
}

// Abandons the current group and the queue without posting an end event. The manifests, script
// functions and kept action remain, so StartDownload can be called again right away.
void InGameUpdateMgr::StopAllDownload() {
    _isDownloading = false;
    awaitingStart_ = false;
    ++startToken_;
    // Has to precede DisposeService, as the progress is read from the service that is about to be
    // emptied.
    if (_downloadMgr) _downloadMgr->SaveTransferProgress("SaveOnAbort: StopAllDownload");
    DisposeService();
    StopProgressTick();
    _downloadingGroupList.clear();
    _downloadingList.clear();
    completedFiles_.clear();
    _pendingQueue.clear();
    // A step in progress goes on; its end no longer reaches a group.
    RetireSteps();
}

// --- Folders -------------------------------------------------------------------------------

void InGameUpdateMgr::AddInGameUpdateResDir(const std::string& folder) { InGameUpdateResDir.push_back(FileUtils::LocalResRootPath() + folder); }

std::string InGameUpdateMgr::GetLocalManifestDataPath() {
    EnsureLocalManifest();
    return _localManifestData->MyPath();
}

std::string InGameUpdateMgr::GetTempBreakpointLocalManifestDataPath() {
    // The folder and the name are joined as they are, so the root path must end with its
    // separator.
    return FileUtils::LocalTempResRootPath2() + InGameUpdateDefs::kBreakpointTransferInfoFile();
}

// Collects the registered folders and the two state files of the in-game downloads. The file paths
// are added whether or not the files exist, and asking for the first one creates the local
// manifest object if there is none.
HotUpdate::LocalKeepList InGameUpdateMgr::KeepList() {
    HotUpdate::LocalKeepList keep;
    keep.dirs = InGameUpdateResDir;
    keep.files.push_back(GetLocalManifestDataPath());
    keep.files.push_back(GetTempBreakpointLocalManifestDataPath());
    return keep;
}

// StopAllDownload goes first: it still needs the service to save the progress, and it moves
// running steps into the retired lists that are emptied below. Clearing _nextAction makes a later
// DoNext do nothing.
void InGameUpdateMgr::ReleaseAtQuit() {
    StopAllDownload();
    manifestRoutine_.Stop();
    retiredUnzips_.clear();
    retiredMoves_.clear();
    retiredServices_.clear();
    _downloadMgr.reset();
    _handlerMap.clear();
    _nextAction = nullptr;
}

// Returns the state to that of a new manager on top of the quit path. Relays bound earlier stop
// working with the new life token, so BindEvents is needed again before the next run.
void InGameUpdateMgr::ResetForTesting() {
    ReleaseAtQuit();
    _remoteManifestData.reset();
    _localManifestData.reset();
    _isDownloadFromSourceResServer = false;
    _ingameupdateManifestUrl.clear();
    _currDownloadingIdx = 0;
    _currDownloadingGroup.clear();
    currentGroupFiles_.clear();
    _isUnzip = false;
    isCheckMD5_ = true;
    InGameUpdateResDir.clear();
    // Relays and actions of the run before do nothing from now on.
    life_ = std::make_shared<int>(0);
}

}  // namespace Framework::InGameUpdate
