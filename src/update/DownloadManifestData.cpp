/*
 * Reads, writes and queries the in-game download manifests. The plain record converts to and from
 * JSON, and the local manifest uses it as its file format while holding its entries in a map keyed
 * by path. Init sets the file path, Load fills the map from disk, AddDownloadItem changes it in
 * memory, and those changes reach the disk when Save runs. The mutex is not recursive, so a method
 * that holds it must not call another locking method of the class.
 */
#include "update/DownloadManifestData.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/CLogger.h"
#include "resources/FileUtils.h"
#include "update/InGameUpdateDefs.h"
#include "update/JsonFields.h"

namespace Framework::InGameUpdate {

namespace fs = std::filesystem;
using Download::DownloadFileInfo;
using Download::Json;

// Scans the list in order and returns a copy, so the result stays valid when the list changes.
std::optional<DownloadFileInfo> DownloadManifestData::Find(const std::string& file) const {
    for (const auto& asset : assets) {
        if (asset.path == file) return asset;
    }
    return std::nullopt;
}

std::string DownloadManifestData::ToJson() const {
    Json record = Json::object();
    record["version"] = version;
    record["packageUrl"] = packageUrl;
    record["packageUrl_backup"] = packageUrl_backup;
    record["assets"] = Download::FileListJson(assets);
    return record.dump();
}

std::shared_ptr<DownloadManifestData> DownloadManifestData::FromJson(const std::string& text, std::string* error) {
    const Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        if (error != nullptr) *error = "the text is not JSON";
        return nullptr;
    }
    if (!parsed.is_object()) {
        if (error != nullptr) *error = "the JSON is not an object";
        return nullptr;
    }
    auto record = std::make_shared<DownloadManifestData>();
    // Reading stops at the first field that fails, so `error` describes that one, and the
    // half-filled record is dropped.
    if (!Download::ReadText(parsed, "version", record->version, error) || !Download::ReadText(parsed, "packageUrl", record->packageUrl, error) ||
        !Download::ReadText(parsed, "packageUrl_backup", record->packageUrl_backup, error) ||
        !Download::ReadFileList(parsed, "assets", record->assets, error)) {
        return nullptr;
    }
    return record;
}

// Must run before Load and Save, which take their path from here. It clears the memory state and
// leaves the file alone.
void LocalDownloadManifestData::Init() {
    std::lock_guard lock(mutex_);
    kLocalDownloadManifestDataFilePath = FileUtils::LocalResRootPath() + InGameUpdateDefs::kLocalDownloadManifestDataFile();
    _version.clear();
    _assets.clear();
}

bool LocalDownloadManifestData::Load() {
    std::lock_guard lock(mutex_);
    // Uses the member directly, since MyPath() would lock the same mutex again.
    const std::string& path = kLocalDownloadManifestDataFilePath;
    std::error_code ec;
    // A missing file counts as success, as does a path not yet set; entries already in memory then
    // stay as they are.
    if (path.empty() || !fs::exists(path, ec)) return true;
    CLogger::Log("LocalDownloadManifestDataMgr:Load() - path: " + path);
    std::string why;
    std::shared_ptr<DownloadManifestData> record;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "the file cannot be opened";
    } else {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            why = "the file cannot be read";
        } else {
            record = DownloadManifestData::FromJson(text, &why);
        }
    }
    _assets.clear();
    if (!record) {
        // Written only by the client: a damaged one holds nothing we can trust.
        CLogger::LogError("LocalDownloadManifestDataMgr:Load() - the local download manifest " + path + " is unreadable (" + why +
                          "); it is taken as empty");
        _version.clear();
        return false;
    }
    _version = record->version;
    // When a path is listed twice the later entry wins, whereas Find on the plain record returns
    // the first.
    for (const auto& asset : record->assets) _assets.insert_or_assign(asset.path, asset);
    return true;
}

// The lock is held through the write, so a file added by another thread is either wholly in the
// saved list or waits for the next save. Entries come out sorted by path, and both package
// addresses stay empty.
bool LocalDownloadManifestData::Save() {
    std::lock_guard lock(mutex_);
    DownloadManifestData record;
    record.version = _version;
    record.assets.reserve(_assets.size());
    for (const auto& entry : _assets) record.assets.push_back(entry.second);
    const std::string& path = kLocalDownloadManifestDataFilePath;
    try {
        FileUtils::CheckDirExistsForFile(path);
        FileUtils::WriteFile(record.ToJson(), path, false);
    } catch (const std::exception& e) {
        CLogger::LogError("LocalDownloadManifestDataMgr:Save() - cannot write " + path + ": " + e.what());
        return false;
    }
    CLogger::Log("LocalDownloadManifestDataMgr:Save() - path: " + path);
    return true;
}

bool LocalDownloadManifestData::IsLocal(const std::string& file) const {
    std::lock_guard lock(mutex_);
    return _assets.contains(file);
}

// Returns a copy made under the lock, so the caller holds no reference into the map once another
// thread may change it.
std::optional<DownloadFileInfo> LocalDownloadManifestData::GetLocalFileInfo(const std::string& file) const {
    std::lock_guard lock(mutex_);
    const auto it = _assets.find(file);
    if (it == _assets.end()) return std::nullopt;
    return it->second;
}

void LocalDownloadManifestData::AddDownloadItem(const DownloadFileInfo& item) {
    std::lock_guard lock(mutex_);
    _assets.insert_or_assign(item.path, item);
}

std::string LocalDownloadManifestData::MyPath() const {
    std::lock_guard lock(mutex_);
    return kLocalDownloadManifestDataFilePath;
}

std::string LocalDownloadManifestData::version() const {
    std::lock_guard lock(mutex_);
    return _version;
}

std::size_t LocalDownloadManifestData::Count() const {
    std::lock_guard lock(mutex_);
    return _assets.size();
}

bool LocalDownloadManifestData::IsAllChildLocal(const std::string& file) const {
    std::lock_guard lock(mutex_);
    const std::string root = FileUtils::LocalResRootPath();
    for (const auto& [path, asset] : _assets) {
        if (asset.md5 != file) continue;
        std::error_code ec;
        // An error while checking also makes exists() return false, so such a file counts as
        // missing.
        if (path.empty() || !fs::exists(root + path, ec)) return false;
    }
    return true;
}

}  // namespace Framework::InGameUpdate
