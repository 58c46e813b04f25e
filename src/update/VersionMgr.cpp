/*
 * Decides which version the client has, fetches the remote one and tracks the files installed by
 * updates. LoadLocalVersionCode settles the local version from the stored record and the package;
 * LoadRemoteVersionCode then fetches the remote version and, when there is no cache list yet,
 * loads it; RequestVersionUpdateInfo fetches the project manifest. Installed files are entered
 * with UpdateLocalCacheData, the version is raised by UpdateLocalVersionData, and
 * SaveLocalCacheVersionData writes the list. The versions, list and manifest are guarded by
 * mutex_, while deleting local files and calling callbacks happen outside it.
 */
#include "update/VersionMgr.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/CLogger.h"
#include "engine/Resources.h"
#include "engine/WebRequest.h"
#include "resources/BundleCache.h"
#include "resources/FileUtils.h"
#include "update/HotUpdateDefs.h"
#include "update/InGameUpdateMgr.h"
#include "update/JsonFields.h"

namespace Framework::HotUpdate {

namespace fs = std::filesystem;

namespace {

std::mutex g_keepMutex;
std::function<LocalKeepList()> g_keepProvider;  // guarded by g_keepMutex

// Path resolution asks the manager, which answers from the disk.
class VersionMgrCacheIndex final : public ILocalCacheIndex {
public:
    // Holds no pointer to the manager and calls Instance() only when a file is asked about, so an
    // index can be made while the manager is still under construction.
    bool IsLocalCacheFile(const std::string& file) const override { return VersionMgr::Instance().IsLocalCacheFile(file); }
};

// The text of a file; none when it does not exist or cannot be read (logged).
std::optional<std::string> ReadTextFile(const std::string& path, const char* who) {
    std::error_code ec;
    // A missing file is a normal case, such as a first start, and returns without a log entry.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CLogger::LogError(std::string(who) + " - cannot read " + path);
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        CLogger::LogError(std::string(who) + " - cannot read " + path);
        return std::nullopt;
    }
    return text;
}

std::string LocalVersionRecordPath() { return FileUtils::LocalResRootPath() + HotUpdateDefs::kPackageVersionFile; }
std::string LocalCacheVersionPath() { return FileUtils::LocalResRootPath() + HotUpdateDefs::kLocalCacheVersionDataFile(); }

// Fills in the version only; the other fields are written with their defaults. A failure is logged
// and not reported to the caller, who goes on with the version in memory.
void WriteVersionRecord(const std::string& version) {
    ResponseVersionManifestData record;
    record.version = version;
    const std::string path = LocalVersionRecordPath();
    try {
        FileUtils::CheckDirExistsForFile(path);
        FileUtils::WriteFile(record.ToJson(), path);
    } catch (const std::exception& e) {
        CLogger::LogError("VersionMgr - cannot write the local version record " + path + ": " + e.what());
    }
}

}  // namespace

// One manifest fetch: sends the request, waits for it, hands it to the handler, drops it.
class VersionMgr::ManifestRequest final : public engine::Routine {
public:
    using Handler = std::function<void(engine::WebRequest&)>;

    ManifestRequest(std::string url, int stallSeconds, std::string who, FailedCallback onRefused, Handler handler)
        : url_(std::move(url)), stallSeconds_(stallSeconds), who_(std::move(who)), onRefused_(std::move(onRefused)),
          handler_(std::move(handler)) {}

    // Runs in two passes told apart by request_: the first checks the address, sends and waits,
    // the second hands over the finished request. A refused address ends the routine in the first
    // pass, with onRefused_ called and the handler not.
    engine::Wait Step() override {
        if (!request_) {
            // Manifests decide what the client downloads and runs: only authentic sources.
            std::string why;
            if (!FileUtils::IsAllowedRemoteRoot(url_, &why)) {
                const std::string text = who_ + " - refused manifest address [" + url_ + "]: " + why;
                CLogger::LogError(text);
                if (onRefused_) onRefused_(text);
                return engine::Wait::Done();
            }
            // The address is checked as given; the cache-busting parameter is added only for
            // sending.
            request_ = engine::WebRequest::Get(WithCacheBuster(url_));
            request_->SetStallTimeout(stallSeconds_);
            return engine::Wait::For(request_->SendWebRequest());
        }
        // Moved into a local so the request is released when this pass ends. The handler gets a
        // reference that is valid only during its call.
        auto request = std::move(request_);
        handler_(*request);
        return engine::Wait::Done();
    }

private:
    std::string url_;
    int stallSeconds_;
    std::string who_;
    FailedCallback onRefused_;
    Handler handler_;
    std::shared_ptr<engine::WebRequest> request_;
};

VersionMgr::VersionMgr() { FileUtils::SetLocalCacheIndex(std::make_shared<VersionMgrCacheIndex>()); }

// Chooses between the stored record and the package's built-in version. Without a readable record
// local stays 0.0.0, so a package above that counts as newer and starts from a cleared folder.
// False means the package version could not be read; the versions in memory are then unchanged and
// localLoaded_ is not set, so localVersion() tries again on its next call.
bool VersionMgr::LoadLocalVersionCode() {
    BaseVersionData local;
    if (auto text = ReadTextFile(LocalVersionRecordPath(), "VersionMgr::LoadLocalVersionCode()")) {
        std::string why;
        if (auto record = ResponseVersionManifestData::FromJson(*text, &why)) {
            local.SetVersion(record->version);
            CLogger::Log("VersionMgr::LoadLocalVersionCode() - Load local version code: " + local.VersionText());
        } else {
            // Written only by this class: an unreadable one is a damaged file, taken as none.
            CLogger::LogError("VersionMgr::LoadLocalVersionCode() - the local version record is unreadable (" + why +
                              "), taken as missing");
        }
    }

    const auto packageText = engine::Resources::LoadText(HotUpdateDefs::kPackageVersionFile);
    if (!packageText) {
        CLogger::LogError("VersionMgr::LoadLocalVersionCode() - 缺少包版本文件：Resources/version.manifest!!!");
        return false;
    }
    std::string why;
    const auto packageRecord = ResponseVersionManifestData::FromJson(*packageText, &why);
    if (!packageRecord) {
        CLogger::LogError("VersionMgr::LoadLocalVersionCode() - the package version file is unreadable: " + why);
        return false;
    }
    const BaseVersionData package(packageRecord->version);
    CLogger::Log("VersionMgr::LoadLocalVersionCode() - Load package version code: " + package.VersionText());

    // Compares major, then minor, then revision, a later part counting only when the earlier ones
    // are equal: package 1.4.0 is newer than local 1.3.9, whose higher revision is not looked at.
    const bool packageNewer = package.Major() > local.Major() || (package.Major() == local.Major() && package.Minor() > local.Minor()) ||
                              (package.Major() == local.Major() && package.Minor() == local.Minor() && package.Revision() > local.Revision());
    // The local version stands unless a branch below replaces it: local 1.3.12 over package 1.3.5
    // keeps its updated files.
    BaseVersionData client = local;
    if (packageNewer) {
        // The version record lies in the folder being cleared, so it must be written after the
        // deletion, not before.
        DeleteAllLocal(true);
        WriteVersionRecord(package.VersionText());
        client = package;
    } else if (package.Major() < local.Major()) {
        DeleteAllLocal(true);
        client = package;
    }
    {
        // Taken only now, after the file work; the version and its loaded flag change together.
        std::lock_guard lock(mutex_);
        _localVerCode = client;
        localLoaded_ = true;
    }
    CLogger::Log("VersionMgr::LoadLocalVersionCode() - Client version code: " + client.VersionText());
    return true;
}

// Loads on first use. The lock around the flag is released before loading because
// LoadLocalVersionCode takes mutex_ itself. If loading fails, the text of the present value is
// returned, "0.0.0" for a new manager.
std::string VersionMgr::localVersion() {
    bool loaded;
    {
        std::lock_guard lock(mutex_);
        loaded = localLoaded_;
    }
    if (!loaded) LoadLocalVersionCode();
    std::lock_guard lock(mutex_);
    return _localVerCode.VersionText();
}

std::string VersionMgr::localVersionName() const {
    std::lock_guard lock(mutex_);
    // Comes from the project manifest last stored by RequestVersionUpdateInfo, so it is "" until
    // one has arrived.
    return _projectManifestInfo.versionName;
}

// Returns a copy, as the other getters do, so the caller's value cannot change while another
// thread updates the manager.
BaseVersionData VersionMgr::localVerCode() const {
    std::lock_guard lock(mutex_);
    return _localVerCode;
}

BaseVersionData VersionMgr::remoteVerCode() const {
    std::lock_guard lock(mutex_);
    return _remoteVerCode;
}

std::optional<BaseVersionData> VersionMgr::localCacheVerCode() const {
    std::lock_guard lock(mutex_);
    // No value means the cache list has not been loaded yet, which differs from a loaded list
    // whose version is 0.0.0.
    if (!_localCacheVerDataMgr) return std::nullopt;
    return _localCacheVerDataMgr->VersionData();
}

ResponseProjectManifestData VersionMgr::projectManifestInfo() const {
    std::lock_guard lock(mutex_);
    return _projectManifestInfo;
}

// Equal versions count as new, so 1.2.3 against 1.2.3 is true. Before a remote version is known it
// stands at 0.0.0, and a local 1.0.0 gives true as well.
bool VersionMgr::IsClientNew() const {
    std::lock_guard lock(mutex_);
    const auto& l = _localVerCode;
    const auto& r = _remoteVerCode;
    return l.Major() > r.Major() || (l.Major() == r.Major() && l.Minor() > r.Minor()) ||
           (l.Major() == r.Major() && l.Minor() == r.Minor() && l.Revision() >= r.Revision());
}

// Looks at the major number alone: local 1.2.0 against remote 1.9.4 is true, against 2.0.0 false.
// IsNeedHotUpdate requires equal majors, so a higher remote major is not served by a hot update.
bool VersionMgr::IsPackageNew() const {
    std::lock_guard lock(mutex_);
    return _localVerCode.Major() >= _remoteVerCode.Major();
}

bool VersionMgr::IsNeedHotUpdate() const {
    std::lock_guard lock(mutex_);
    return _localVerCode.Major() == _remoteVerCode.Major() && _localVerCode.Revision() < _remoteVerCode.Revision();
}

// The lock is held while writing, so no name can be added between building the text and saving it.
// After a failed write the list stays in memory and a later call can save it again.
void VersionMgr::SaveLocalCacheVersionData() {
    std::lock_guard lock(mutex_);
    if (!_localCacheVerDataMgr) return;
    const std::string path = LocalCacheVersionPath();
    try {
        FileUtils::CheckDirExistsForFile(path);
        FileUtils::WriteFile(_localCacheVerDataMgr->ToJson(), path);
    } catch (const std::exception& e) {
        CLogger::LogError("VersionMgr::SaveLocalCacheVersionData() - cannot write " + path + ": " + e.what());
        return;
    }
    CLogger::Log("VersionMgr::SaveLocalCacheVersionData() - SaveLocalCacheVersionData:" + path);
}

void VersionMgr::UpdateLocalCacheData(const std::string& file) {
    std::lock_guard lock(mutex_);
    // Without a loaded list the name is dropped, so the list must be loaded before files are
    // installed.
    if (!_localCacheVerDataMgr) return;
    _localCacheVerDataMgr->AddCacheFile(file);
    CLogger::Log("VersionMgr::UpdateLocalCacheData() - UpdateLocalCacheData: " + file);
}

// Raises both the list's version and the local version to the remote one. Only the version record
// reaches the disk here; the list with its new version is written by SaveLocalCacheVersionData,
// which has to follow.
void VersionMgr::UpdateLocalVersionData() {
    std::lock_guard lock(mutex_);
    if (!_localCacheVerDataMgr) return;
    _localCacheVerDataMgr->VersionData().SetVersion(_remoteVerCode.Version());
    _localVerCode.SetVersion(_remoteVerCode.Version());
    SaveLocalVersionCodeLocked();
    CLogger::Log("VersionMgr::UpdateLocalVersionData() - UpdateLocalVersionData:" + _localCacheVerDataMgr->VersionData().VersionText());
}

// Answers from the list in memory, unlike IsLocalCacheFile, which looks at the disk.
bool VersionMgr::HasCache(const std::string& file) const {
    std::lock_guard lock(mutex_);
    return _localCacheVerDataMgr && _localCacheVerDataMgr->HasCache(file);
}

// The caller must hold mutex_; the method reads _localVerCode without locking.
void VersionMgr::SaveLocalVersionCodeLocked() { WriteVersionRecord(_localVerCode.VersionText()); }

// Builds the list aside and puts it in place at the end, so other threads see the former list or
// the complete new one. The local version must be loaded first: until then its major number is 0,
// and a stored list with another major would have its files deleted.
void VersionMgr::LoadLocalCacheVersionData() {
    auto list = std::make_unique<LocalCacheVersionDataMgr>();
    bool readIt = false;
    if (auto text = ReadTextFile(LocalCacheVersionPath(), "VersionMgr::LoadLocalCacheVersionData()")) {
        std::string why;
        if (list->Init(*text, &why)) {
            readIt = true;
        } else {
            CLogger::LogError("VersionMgr::LoadLocalCacheVersionData() - the local cache version file is unreadable (" + why +
                              "), taken as missing");
        }
    }
    if (readIt) {
        CLogger::Log("VersionMgr::LoadLocalCacheVersionData() - LocalCacheVersion: " + list->VersionData().VersionText());
        int localMajor;
        {
            std::lock_guard lock(mutex_);
            localMajor = _localVerCode.Major();
        }
        // Files installed for another major version do not fit this client: a list of 1.4.2 under
        // local version 2.0.0 leads to deletion. mutex_ is free at this point, since deleting may
        // call the keep provider, which is outside code.
        if (list->VersionData().Major() != localMajor) {
            DeleteAllLocal(true);
            list->Clear();
            CLogger::Log("VersionMgr::LoadLocalCacheVersionData() - Delete all local cache version data.");
        }
    } else {
        CLogger::Log("VersionMgr::LoadLocalCacheVersionData() - LocalCacheVersionData is empty.");
        CLogger::Log("VersionMgr::LoadLocalCacheVersionData() - LocalCacheVersion: " + list->VersionData().VersionText());
    }
    std::lock_guard lock(mutex_);
    _localCacheVerDataMgr = std::move(list);
}

bool VersionMgr::IsLocalCacheFile(const std::string& file) const {
    std::error_code ec;
    // With an error code passed in, a path that cannot be examined gives false instead of an
    // exception.
    return fs::is_regular_file(FileUtils::LocalResRootPath() + file, ec);
}

void VersionMgr::DeleteAllLocal(bool keepInGameUpdate) {
    // Cleared before the files go, and also when the root turns out to be empty or missing.
    BundleCache::Instance().ClearCache();
    const std::string root = FileUtils::LocalResRootPath();
    std::error_code ec;
    // An empty root would make the calls below work on an empty path.
    if (root.empty() || !fs::exists(root, ec)) return;
    if (!keepInGameUpdate) {
        FileUtils::DeleteDirectory(root, true, nullptr, nullptr);
        return;
    }
    const LocalKeepList keep = InGameKeepList();
    FileUtils::DeleteDirectory(root, false, &keep.dirs, &keep.files);
}

// Passing null brings back the default list, taken from InGameUpdateMgr.
void VersionMgr::SetInGameKeepProvider(std::function<LocalKeepList()> provider) {
    std::lock_guard lock(g_keepMutex);
    g_keepProvider = std::move(provider);
}

LocalKeepList VersionMgr::InGameKeepList() {
    std::function<LocalKeepList()> provider;
    {
        // Only the copy is made under the lock. The provider runs after its release, so it may
        // itself call SetInGameKeepProvider without a deadlock.
        std::lock_guard lock(g_keepMutex);
        provider = g_keepProvider;
    }
    if (provider) return provider();
    return InGameUpdate::InGameUpdateMgr::Instance().KeepList();
}

// Adds the current time as a query parameter, so a cache on the way sees a new address instead of
// answering with an old manifest. Fifteen significant digits leave five decimals after the ten
// digits of today's seconds, as in 1700000000.12345. An address that already has a '?' gets the
// parameter with '&'.
std::string VersionMgr::WithCacheBuster(const std::string& url) {
    const double seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", seconds);
    return url + (url.find('?') != std::string::npos ? "&__cdn_asset_version__=" : "?__cdn_asset_version__=") + text;
}

// Builds the request for both manifest calls; changesState decides whether the answer is stored or
// only passed to the callback.
std::unique_ptr<engine::Routine> VersionMgr::VersionManifestRoutine(const std::string& url, bool changesState,
                                                                   FailedCallback failedCallback, ManifestCallback finishCallback) {
    const std::string who = changesState ? "VersionMgr::LoadRemoteVersionCode()" : "VersionMgr::RequestRemoteVersionCode()";
    // Also serves as the refusal callback of ManifestRequest, so a refused address and a failed
    // request reach the caller the same way.
    auto fail = [who, failedCallback](const std::string& text) {
        if (!failedCallback) return;
        CLogger::Log(who + " - Request version.manifest failed. Please try again!");
        failedCallback(text);
    };
    // Captures this, so the manager must outlive the returned routine.
    auto handler = [this, who, changesState, fail, finishCallback](engine::WebRequest& request) {
        if (!request.error().empty()) {
            CLogger::LogError(who + " - request remote_version.manifest error: " + request.error());
            fail(request.error());
            return;
        }
        if (changesState) {
            std::lock_guard lock(mutex_);
            // Reset before parsing: an unreadable manifest leaves 0.0.0, not the version of an
            // earlier fetch. A failed request has returned above and keeps the earlier version.
            _remoteVerCode = BaseVersionData();
        }
        std::string why;
        auto record = ResponseVersionManifestData::FromJson(request.data(), &why);
        if (!record) {
            CLogger::LogError(who + (changesState ? " - parse version.manifest exception:" : " - parse version.manifest exception: ") + why);
            fail(why);
            return;
        }
        if (changesState) {
            bool hasList;
            {
                std::lock_guard lock(mutex_);
                _remoteVerCode.SetVersion(record->version);
                hasList = _localCacheVerDataMgr != nullptr;
            }
            CLogger::Log(who + " - LoadRemoteVersionCode: " + record->version);
            // Called after the lock is released because it takes mutex_ itself. A list already in
            // memory is kept, since it may hold names not yet saved.
            if (!hasList) LoadLocalCacheVersionData();
        } else {
            CLogger::Log(who + " - RequestRemoteVersionCode: " + record->version);
        }
        if (finishCallback) finishCallback(record);
    };
    return std::make_unique<ManifestRequest>(url, stallSeconds_, who, fail, std::move(handler));
}

std::unique_ptr<engine::Routine> VersionMgr::LoadRemoteVersionCode(const std::string& versionManifestUrl, FailedCallback failedCallback,
                                                                  ManifestCallback finishCallback) {
    return VersionManifestRoutine(versionManifestUrl, true, std::move(failedCallback), std::move(finishCallback));
}

// Leaves the stored remote version and the cache list alone, so it can be called without affecting
// IsClientNew or IsNeedHotUpdate.
std::unique_ptr<engine::Routine> VersionMgr::RequestRemoteVersionCode(const std::string& versionManifestUrl, FailedCallback failedCallback,
                                                                     ManifestCallback finishCallback) {
    return VersionManifestRoutine(versionManifestUrl, false, std::move(failedCallback), std::move(finishCallback));
}

// Fetches the project manifest and stores it for projectManifestInfo(); finishCallback gets no
// data and reads it from there.
std::unique_ptr<engine::Routine> VersionMgr::RequestVersionUpdateInfo(const std::string& projectManifestUrl, FailedCallback failedCallback,
                                                                     FinishCallback finishCallback) {
    const std::string who = "VersionMgr::RequestVersionUpdateInfo()";
    auto fail = [who, failedCallback](const std::string& text) {
        if (!failedCallback) return;
        CLogger::Log(who + " - request project.manifest again!");
        failedCallback(text);
    };
    auto handler = [this, who, fail, failedCallback, finishCallback](engine::WebRequest& request) {
        if (!request.error().empty()) {
            CLogger::LogError(who + " - request project.manifest error: " + request.error());
            fail(request.error());
            return;
        }
        std::string why;
        auto record = ResponseProjectManifestData::FromJson(request.data(), &why);
        // A body of JSON null reads as no record: an empty manifest, not an unreadable one.
        const bool noRecord = !record && Download::Json::parse(request.data(), nullptr, false).is_null();
        if (!record && !noRecord) {
            CLogger::LogError(who + " - parse project.manifest exception: " + why);
            fail(why);
            return;
        }
        if (record) {
            // Stored before the addresses are checked, so the new manifest replaces the old one
            // even if the failure callback follows. A null body leaves the old one in place.
            std::lock_guard lock(mutex_);
            _projectManifestInfo = *record;
        }
        if (!record || record->appUrl.empty() || record->packageUrl.empty() || record->packageUrl_backup.empty()) {
            CLogger::LogError(who + " - project.manifest [_projectManifestInfo] or [appUrl] or [packageUrl] or [packageUrl_backup] is empty!!!!");
            // Called directly instead of through fail, which would add the log line about
            // requesting again.
            if (failedCallback) failedCallback(who + " - project.manifest is empty");
            return;
        }
        CLogger::Log(who + " - Request remote project manifest:" + request.data());
        if (finishCallback) finishCallback();
    };
    return std::make_unique<ManifestRequest>(projectManifestUrl, stallSeconds_, who, fail, std::move(handler));
}

// Applies to routines created afterwards; existing ones took their value when they were made.
void VersionMgr::SetManifestStallSeconds(int seconds) { stallSeconds_ = seconds; }

// Returns the manager to its starting state in memory; files on disk stay. The inner block
// releases mutex_ before the index and the keep provider are reset.
void VersionMgr::ResetForTesting() {
    {
        std::lock_guard lock(mutex_);
        _localVerCode = BaseVersionData();
        localLoaded_ = false;
        _remoteVerCode = BaseVersionData();
        _localCacheVerDataMgr.reset();
        _projectManifestInfo = ResponseProjectManifestData();
        stallSeconds_ = kManifestStallSeconds;
    }
    FileUtils::SetLocalCacheIndex(std::make_shared<VersionMgrCacheIndex>());
    SetInGameKeepProvider(nullptr);
}

}  // namespace Framework::HotUpdate
