// The in-game manifests: the remote one that lists every file scripts can download in groups, with
// the folders to fetch them from, and the local download manifest that records which of them the
// client holds (the same JSON layout). Files extracted from a downloaded archive are recorded with
// the archive's path as their `md5`, size 1 and ver 1.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/Type.h"
#include "update/DownloadFileInfo.h"

namespace Framework::InGameUpdate {

class DownloadManifestData : public engine::Typed {
    KIV_TYPE(DownloadManifestData, engine::Typed, "Framework.InGameUpdate.DownloadManifestData")

    std::string version;
    std::string packageUrl;
    std::string packageUrl_backup;
    std::vector<Download::DownloadFileInfo> assets;

    // The first file with this path; none when there is none.
    std::optional<Download::DownloadFileInfo> Find(const std::string& file) const;

    // {"version","packageUrl","packageUrl_backup","assets":[{"path","md5","size","ver"},...]}.
    std::string ToJson() const;
    // Null (with the reason) for text that is not such a record, or that names a path which could
    // leave the download or resource folder.
    static std::shared_ptr<DownloadManifestData> FromJson(const std::string& text, std::string* error = nullptr);
};

// The local download manifest. The file-move thread records files and saves while the main thread
// asks what is held, so every operation takes the lock.
class LocalDownloadManifestData {
public:
    // Sets the file path (FileUtils::LocalResRootPath() + the file name), an empty version and no
    // entries.
    void Init();
    // Reads the file when it exists. One that cannot be read or parsed is logged and taken as
    // empty (false).
    bool Load();
    // Writes the file; false (logged) when it cannot be written.
    bool Save();
    bool IsLocal(const std::string& file) const;
    std::optional<Download::DownloadFileInfo> GetLocalFileInfo(const std::string& file) const;
    // Records the file, replacing an entry with the same path.
    void AddDownloadItem(const Download::DownloadFileInfo& item);
    std::string MyPath() const;
    std::string version() const;
    // Whether every file extracted from the archive `file` is on disk below the resource folder.
    bool IsAllChildLocal(const std::string& file) const;
    std::size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::string kLocalDownloadManifestDataFilePath;           // guarded by mutex_
    std::string _version;                                      // guarded by mutex_
    std::map<std::string, Download::DownloadFileInfo> _assets;  // guarded by mutex_
};

}  // namespace Framework::InGameUpdate
