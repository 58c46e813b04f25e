// The client's versions and the hot update's local state: the package version built in, the local
// version record in the resource folder, the version of the last version manifest, the last
// project manifest and the local update-cache list. Also answers, for path resolution, whether a
// resource has a hot-updated copy (FileUtils' cache index).
//
// Threads: the unpack and file-move workers record installed files and raise the version
// (UpdateLocalCacheData, UpdateLocalVersionData, SaveLocalCacheVersionData) while the main thread
// reads the versions, so versions, manifest and cache list sit under one lock and are handed out
// as copies. Everything else runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Routine.h"
#include "update/VersionData.h"

namespace Framework::HotUpdate {

// What DeleteAllLocal(true) spares below the resource folder: whole folders (a path containing
// one of them) and single files (full paths).
struct LocalKeepList {
    std::vector<std::string> dirs;
    std::vector<std::string> files;
};

class VersionMgr : public Singleton<VersionMgr> {
    KIV_TYPE(VersionMgr, Singleton<VersionMgr>, "Framework.HotUpdate.VersionMgr")

    using FailedCallback = std::function<void(const std::string&)>;
    using ManifestCallback = std::function<void(const std::shared_ptr<ResponseVersionManifestData>&)>;
    using FinishCallback = std::function<void()>;

    // A manifest request that receives nothing for this long fails.
    static constexpr int kManifestStallSeconds = 10;

    // Installs itself as FileUtils' cache index.
    VersionMgr();

    // Sets the client version from the local record and the built-in package version; false
    // (nothing changed) when the package version is missing or unreadable.
    bool LoadLocalVersionCode();
    // The client version, loading it first when none is loaded yet; "0.0.0" when none can be.
    std::string localVersion();
    // versionName of the last project manifest; "" before one.
    std::string localVersionName() const;
    BaseVersionData localVerCode() const;
    BaseVersionData remoteVerCode() const;
    // The cache list's version; none before the first successful version check of the run.
    std::optional<BaseVersionData> localCacheVerCode() const;
    ResponseProjectManifestData projectManifestInfo() const;
    // The version tests of the local against the remote version.
    bool IsClientNew() const;
    bool IsPackageNew() const;
    bool IsNeedHotUpdate() const;

    // Any thread. Each does nothing while the run has no cache list.
    void SaveLocalCacheVersionData();
    void UpdateLocalCacheData(const std::string& file);
    void UpdateLocalVersionData();
    // Whether the cache list names the file (any letter case); false without a list.
    bool HasCache(const std::string& file) const;

    // Any thread: whether a file exists at FileUtils::LocalResRootPath() + file.
    bool IsLocalCacheFile(const std::string& file) const;
    // Clears the bundle cache and empties the resource folder: all of it, or all but what the
    // in-game downloads keep.
    void DeleteAllLocal(bool keepInGameUpdate = true);

    // Routines for the main thread's frame loop. Each fetches its manifest (a cache-busting
    // parameter appended) and calls exactly one of its callbacks (either may be empty).
    // The update check: sets the remote version and loads the cache list on its first success.
    std::unique_ptr<engine::Routine> LoadRemoteVersionCode(const std::string& versionManifestUrl, FailedCallback failedCallback,
                                                          ManifestCallback finishCallback);
    // A query of the version manifest that changes nothing.
    std::unique_ptr<engine::Routine> RequestRemoteVersionCode(const std::string& versionManifestUrl, FailedCallback failedCallback,
                                                             ManifestCallback finishCallback);
    // The project manifest, kept as projectManifestInfo.
    std::unique_ptr<engine::Routine> RequestVersionUpdateInfo(const std::string& projectManifestUrl, FailedCallback failedCallback,
                                                             FinishCallback finishCallback);

    // The address with "?__cdn_asset_version__=" (or "&..." when it holds a '?') and the seconds
    // since 1970 appended.
    static std::string WithCacheBuster(const std::string& url);

    // Who decides what DeleteAllLocal(true) spares; null restores the default, the in-game
    // download manager's list (its folders, its local manifest and its resume record).
    static void SetInGameKeepProvider(std::function<LocalKeepList()> provider);
    static LocalKeepList InGameKeepList();

    // Tests: a shorter stall limit, and the state of a new manager.
    void SetManifestStallSeconds(int seconds);
    void ResetForTesting();

private:
    class ManifestRequest;

    void SaveLocalVersionCodeLocked();
    void LoadLocalCacheVersionData();
    std::unique_ptr<engine::Routine> VersionManifestRoutine(const std::string& url, bool changesState, FailedCallback failedCallback,
                                                           ManifestCallback finishCallback);

    mutable std::mutex mutex_;
    BaseVersionData _localVerCode;                                   // guarded by mutex_
    bool localLoaded_ = false;                                       // guarded by mutex_
    BaseVersionData _remoteVerCode;                                  // guarded by mutex_
    std::unique_ptr<LocalCacheVersionDataMgr> _localCacheVerDataMgr;  // guarded by mutex_
    ResponseProjectManifestData _projectManifestInfo;                // guarded by mutex_
    int stallSeconds_ = kManifestStallSeconds;
};

}  // namespace Framework::HotUpdate
