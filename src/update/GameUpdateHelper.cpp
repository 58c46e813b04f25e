/*
 * Passes the events of the hot update on to script functions and holds the single shared helper
 * that does it. StartUpdate binds a set of relays on EventCenter and then starts the GameUpdateMgr
 * check; each relay finds the script function stored for its id in handlerMap and calls it with
 * plain values. Events that carry an UpdateAction also replace nextAction, so the scripts decide
 * when a retry or the download begins by calling DoNext. Script functions may be stored before or
 * after the relays are bound, since a relay looks its function up when the event arrives.
 * RequestRemoteVersion goes past EventCenter and hands its callbacks straight to GameUpdateMgr.
 */
#include "update/GameUpdateHelper.h"

#include <stdexcept>
#include <utility>

#include "core/EventCenter.h"
#include "update/DownloadErrorWrap.h"
#include "update/GameUpdateMgr.h"
#include "update/VersionData.h"

namespace Framework::HotUpdate {

namespace {

using Download::DownloadTaskPtr;

// A function-local static, so the slot exists from its first use whatever the order of static
// initialisation. It returns a reference because Instance and SetInstance both write to it.
std::shared_ptr<GameUpdateHelper>& Slot() {
    static std::shared_ptr<GameUpdateHelper> instance;
    return instance;
}

// EventCenter takes its ids as plain integers, and a scoped enumeration does not convert by
// itself.
int Id(HotUpdateEventType type) { return static_cast<int>(type); }

// A listener of the id's type that runs `relay` on the helper while the helper lives.
template <class... A, class F>
Callback<A...> Relay(GameUpdateHelper* self, F relay) {
    // weak_from_this gives an empty pointer for a helper that no shared_ptr owns, and such a relay
    // would do nothing, so helpers have to be made with make_shared or the like. The lock keeps
    // the helper alive while `relay` runs, even if the script function replaces the shared
    // instance meanwhile. The raw `self` goes only into the Callback, not into the lambda.
    return Callback<A...>(self, [weak = self->weak_from_this(), relay](const A&... args) {
        if (auto helper = weak.lock()) relay(*helper, args...);
    });
}

// Flattens the record into five script arguments: version, zone id, review, login url and force,
// in that order. Scripts read them by position, so the order is part of the contract.
void CallRecord(LuaHandlerEntry* entry, const std::shared_ptr<ResponseVersionManifestData>& record) {
    if (entry == nullptr) return;
    // Without a record the function is still called, with no arguments, so the script learns that
    // the request ended.
    if (!record) {
        entry->Call();
        return;
    }
    entry->Call(record->version, record->zoneId, record->review, record->loginUrl, record->force);
}

}  // namespace

// After SetInstance has stored null, the next call makes a fresh helper with no script functions
// and no kept action.
std::shared_ptr<GameUpdateHelper> GameUpdateHelper::Instance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_shared<GameUpdateHelper>();
    return slot;
}

void GameUpdateHelper::SetInstance(std::shared_ptr<GameUpdateHelper> helper) { Slot() = std::move(helper); }

// One function per id: a second one for id 1, say, throws with "event 1" in its text and leaves
// the first in place. The test comes before the moves, so a refused call changes nothing in the
// map.
void GameUpdateHelper::AddListener(HotUpdateEventType eventTypeId, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    if (handlerMap.contains(eventTypeId)) {
        throw std::invalid_argument("GameUpdateHelper.AddListener: event " + std::to_string(Id(eventTypeId)) +
                                    " has a function already; ClearListeners first");
    }
    handlerMap.emplace(eventTypeId, LuaHandlerEntry(std::move(handler), std::move(handlerTarget)));
}

// The kept action survives this call, so DoNext still runs it afterwards.
void GameUpdateHelper::ClearListeners() { handlerMap.clear(); }

// The pointer leads into the map's own node: adding other ids leaves it valid, while
// ClearListeners ends it. Callers look it up afresh for each event and do not store it.
LuaHandlerEntry* GameUpdateHelper::Handler(HotUpdateEventType eventTypeId) {
    const auto it = handlerMap.find(eventTypeId);
    return it == handlerMap.end() ? nullptr : &it->second;
}

// The relays are bound before the check starts, so that no event of the check can be broadcast
// ahead of its relay. The two shorter forms keep the same order.
void GameUpdateHelper::StartUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                                   std::int32_t versionCode, const std::string& packageName) {
    AddUpdateListeners();
    GameUpdateMgr::Instance().CheckUpdate(domain, appCode, platform, channel, versionCode, packageName);
}

void GameUpdateHelper::StartUpdate(const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel) {
    AddUpdateListeners();
    GameUpdateMgr::Instance().CheckUpdate(domain, appCode, platform, channel);
}

void GameUpdateHelper::StartUpdate(const std::string& versionManifestUrl, const std::string& projectManifestUrl) {
    AddUpdateListeners();
    GameUpdateMgr::Instance().CheckUpdate(versionManifestUrl, projectManifestUrl);
}

void GameUpdateHelper::RequestRemoteVersion(const std::string& domain, const std::string& appCode, std::int32_t platform,
                                            const std::string& channel, std::int32_t versionCode, const std::string& packageName) {
    // Held weakly like the relays.
    auto self = [weak = weak_from_this()] { return weak.lock(); };
    // When the local version cannot be loaded, GameUpdateMgr calls the failure callback before
    // this call returns, so the script function may run inside it. Otherwise the answer comes from
    // the request's routine.
    GameUpdateMgr::Instance().RequestRemoteVersion(
        [self](const std::string& text) {
            if (auto helper = self()) {
                if (auto* entry = helper->Handler(HotUpdateEventType::RequestRemoteVersionFail)) entry->Call(text);
            }
        },
        [self](const std::shared_ptr<ResponseVersionManifestData>& record) {
            if (auto helper = self()) CallRecord(helper->Handler(HotUpdateEventType::RequestRemoteVersionSuccess), record);
        },
        domain, appCode, platform, channel, versionCode, packageName);
}

void GameUpdateHelper::DoNext() {
    // An empty std::function throws when called, so the case without an action ends here.
    if (!nextAction) return;
    // A copy: the action may post an event that replaces the kept one.
    const UpdateAction action = nextAction;
    action();
}

// The file list is dropped in the unpack relays, as scripts get plain values only. Its type still
// has to stand in the signature, because the listener must match the arguments of the broadcast.
HotUpdateEvents::Files GameUpdateHelper::StartUnzipRelay() {
    return Relay<TransferFileList>(this, [](GameUpdateHelper& h, const TransferFileList&) {
        if (auto* entry = h.Handler(HotUpdateEventType::StartUnzipNotify)) entry->Call();
    });
}

HotUpdateEvents::ProgressFiles GameUpdateHelper::UnzipProgressRelay() {
    return Relay<float, TransferFileList>(this, [](GameUpdateHelper& h, float progress, const TransferFileList&) {
        if (auto* entry = h.Handler(HotUpdateEventType::UnzipProgress)) entry->Call(progress);
    });
}

HotUpdateEvents::Files GameUpdateHelper::UnzipSuccessRelay() {
    return Relay<TransferFileList>(this, [](GameUpdateHelper& h, const TransferFileList&) {
        if (auto* entry = h.Handler(HotUpdateEventType::UnzipSuccess)) entry->Call();
    });
}

HotUpdateEvents::StatusFilesAction GameUpdateHelper::UnzipFailRelay() {
    return Relay<UnzipStatus, TransferFileList, UpdateAction>(
        this, [](GameUpdateHelper& h, UnzipStatus status, const TransferFileList&, const UpdateAction& retry) {
            // Kept before the script function is called, so that the function can already call
            // DoNext for this retry; the action is kept even if no function is stored for the id.
            h.Keep(retry);
            if (auto* entry = h.Handler(HotUpdateEventType::UnzipFail)) entry->Call(static_cast<int>(status));
        });
}

// The type list of each relay repeats the one GameUpdateMgr broadcasts with, such as string and
// UpdateAction for a failed request. Changing an event's arguments means changing both places.
void GameUpdateHelper::AddUpdateListeners() {
    using E = HotUpdateEventType;
    EventCenter::AddListener(Id(E::RequestRemoteVersionFail),
                             Relay<std::string, UpdateAction>(this, [](GameUpdateHelper& h, const std::string& text, const UpdateAction& retry) {
                                 // As with the other failures, the newest action wins: if the
                                 // version request fails and later the project manifest fails,
                                 // DoNext repeats the manifest request and not the whole check.
                                 h.Keep(retry);
                                 if (auto* entry = h.Handler(E::RequestRemoteVersionFail)) entry->Call(text);
                             }));
    EventCenter::AddListener(Id(E::RequestRemoteVersionSuccess),
                             Relay<std::shared_ptr<ResponseVersionManifestData>>(
                                 this, [](GameUpdateHelper& h, const std::shared_ptr<ResponseVersionManifestData>& record) {
                                     CallRecord(h.Handler(E::RequestRemoteVersionSuccess), record);
                                 }));
    EventCenter::AddListener(Id(E::RequestRemoteProjectManifestFail),
                             Relay<std::string, UpdateAction>(this, [](GameUpdateHelper& h, const std::string& text, const UpdateAction& retry) {
                                 h.Keep(retry);
                                 if (auto* entry = h.Handler(E::RequestRemoteProjectManifestFail)) entry->Call(text);
                             }));
    EventCenter::AddListener(Id(E::RequestRemoteProjectManifestSuccess), Relay<>(this, [](GameUpdateHelper& h) {
                                 if (auto* entry = h.Handler(E::RequestRemoteProjectManifestSuccess)) entry->Call();
                             }));
    EventCenter::AddListener(Id(E::NeedPackageUpdate), Relay<std::string>(this, [](GameUpdateHelper& h, const std::string& appUrl) {
                                 if (auto* entry = h.Handler(E::NeedPackageUpdate)) entry->Call(appUrl);
                             }));
    EventCenter::AddListener(Id(E::StartHotUpdateNotify),
                             Relay<std::int64_t, std::int64_t, UpdateAction>(
                                 this, [](GameUpdateHelper& h, std::int64_t received, std::int64_t total, const UpdateAction& start) {
                                     // Here the action is the start of the download itself, not a
                                     // retry. Nothing is fetched until the script calls DoNext,
                                     // which leaves room to ask the player first.
                                     h.Keep(start);
                                     if (auto* entry = h.Handler(E::StartHotUpdateNotify)) entry->Call(received, total);
                                 }));
    EventCenter::AddListener(Id(E::HotUpdateDownloadProgress),
                             Relay<std::int64_t, std::int64_t>(this, [](GameUpdateHelper& h, std::int64_t received, std::int64_t total) {
                                 if (auto* entry = h.Handler(E::HotUpdateDownloadProgress)) entry->Call(received, total);
                             }));
    EventCenter::AddListener(Id(E::HotUpdateDownloadFail),
                             Relay<DownloadTaskPtr, std::string, UpdateAction>(
                                 this, [](GameUpdateHelper& h, const DownloadTaskPtr& task, const std::string& text, const UpdateAction& retry) {
                                     // Kept ahead of the test below, so an event without a task
                                     // still leaves its retry for DoNext.
                                     h.Keep(retry);
                                     auto* entry = h.Handler(E::HotUpdateDownloadFail);
                                     if (entry == nullptr || !task) return;
                                     entry->Call(task->url, task->errorCode, task->file, task->fileLength, text);
                                 }));
    // The event carries the task that finished last, so url, file and length describe that one
    // file and not the whole update.
    EventCenter::AddListener(Id(E::HotUpdateAllDownloadSuccess), Relay<DownloadTaskPtr>(this, [](GameUpdateHelper& h, const DownloadTaskPtr& task) {
                                 auto* entry = h.Handler(E::HotUpdateAllDownloadSuccess);
                                 if (entry == nullptr || !task) return;
                                 entry->Call(task->url, task->file, task->fileLength);
                             }));
    // These four come from builder methods because RemoveUnpackListeners has to build them a
    // second time to unbind them. The relays written in place here stay bound after the update.
    EventCenter::AddListener(Id(E::StartUnzipNotify), StartUnzipRelay());
    EventCenter::AddListener(Id(E::UnzipProgress), UnzipProgressRelay());
    EventCenter::AddListener(Id(E::UnzipSuccess), UnzipSuccessRelay());
    EventCenter::AddListener(Id(E::UnzipFail), UnzipFailRelay());
    EventCenter::AddListener(Id(E::DiskSpaceInsufficient), Relay<>(this, [](GameUpdateHelper& h) {
                                 if (auto* entry = h.Handler(E::DiskSpaceInsufficient)) entry->Call();
                             }));
    EventCenter::AddListener(Id(E::HotUpdateComplete), Relay<>(this, [](GameUpdateHelper& h) {
                                 // Unbinding comes before the script function, so a script that
                                 // starts an in-game download from it gets none of that job's
                                 // unpack events here. GameUpdateMgr broadcasts UnzipSuccess
                                 // before HotUpdateComplete, so the update's own unpack result has
                                 // already gone through.
                                 h.RemoveUnpackListeners();
                                 if (auto* entry = h.Handler(E::HotUpdateComplete)) entry->Call();
                             }));
}

void GameUpdateHelper::RemoveUnpackListeners() {
    // The unpack job also serves the in-game downloads: after the update its events reach no
    // hot-update function. An id already without relays has nothing to unbind.
    auto remove = [](HotUpdateEventType id, const auto& relay) {
        // The try is inside the lambda, so an exception for one id does not keep the remaining ids
        // from being unbound.
        try {
            EventCenter::RemoveListener(Id(id), relay);
        } catch (const EventCenter::ListenerException&) {
        }
    };
    remove(HotUpdateEventType::StartUnzipNotify, StartUnzipRelay());
    remove(HotUpdateEventType::UnzipProgress, UnzipProgressRelay());
    remove(HotUpdateEventType::UnzipSuccess, UnzipSuccessRelay());
    remove(HotUpdateEventType::UnzipFail, UnzipFailRelay());
}

}  // namespace Framework::HotUpdate
