/*
 * Decides which downloads are already usable from disk and sends the rest to the loader component.
 * One function-local state holds the record table, its path, the loader and the change flag.
 * Initialize fills it from the record file and must run before a download can start. A group load
 * filters its list against files and records, deletes stale copies, downloads what remains and, on
 * success, updates the records in memory. These reach the disk only when WriteProgramAssetMeta is
 * called. Plain assets skip the records: a file at the derived path is enough to count as cached.
 */
#include "activity/CacheManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "core/StringUtf.h"
#include "engine/SceneObject.h"

namespace com::quorrel::tessaly {

namespace fs = std::filesystem;

namespace {

struct State {
    // Keyed by asset name, each new value being an object with name, size and md5. It must stay a
    // JSON object, because lookups and inserts go by key.
    Json meta = Json::object();
    std::string metaPath;
    engine::Ref<CacheLoader> loader;
    bool initialized = false;
    // Set when a record really changes, so that WriteProgramAssetMeta can skip the disk when there
    // is nothing new.
    bool metaDirty = false;
};

State& S() {
    static State state;
    return state;
}

// Logs before reporting, because the report throws while no report callback is installed, and the
// log line is then already written.
void Fail(const std::string& message, int code) {
    Logger::LogError(message);
    DelegateAggregator::ReportError(message, code);
}

// The error code overload keeps a failed deletion from throwing. A missing file is no error at
// all, so callers need not test for it first.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

void ReadMeta() {
    State& s = S();
    // The path is stored even when no file exists yet, so the first write knows where to create
    // it.
    s.metaPath = LocalDirectoryHelper::GetProgramAssetMetaPath();
    if (!fs::exists(s.metaPath)) return;
    std::ifstream in(s.metaPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        Fail("CachedFile Meta文件读取失败 cannot read " + s.metaPath, ErrorCode::META_READ_FAILED);
        return;
    }
    if (text.str().empty()) return;
    std::optional<Json> parsed = ModuleJson::Deserialize(text.str());
    // Anything but an object is refused, as an array or a number could not be searched by name.
    // The table then stays empty and no asset passes the check.
    if (parsed && parsed->is_object()) {
        s.meta = std::move(*parsed);
    } else {
        Logger::LogWarning("CachedFile Meta is no JSON object; every program asset is fetched again");
    }
}

// Gives strings without their JSON quotes and other values in serialized form, so a size stored as
// 120 or as "120" compares alike.
std::string TextOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return ModuleJson::Serialize(value);
}

}  // namespace

// The scene node callback must be installed in DelegateAggregator beforehand, since GetSceneNode
// throws without it. Later calls return at once, so only one loader is added in a run.
void CacheManager::Initialize() {
    State& s = S();
    if (s.initialized) return;
    s.initialized = true;
    ReadMeta();
    engine::SceneObject* node = DelegateAggregator::GetSceneNode();
    CacheLoader* loader = node->AddComponent<CacheLoader>();
    loader->Initialize();
    s.loader = loader;
}

// Callers here test the result for null and treat that as a cache that is not initialised.
CacheLoader* CacheManager::Loader() { return S().loader.Get(); }

// Needs the loader, so it belongs after Initialize; without a loader the callback is dropped.
void CacheManager::SetProgramAssetProgressCallback(CacheLoader::StatusCallback callback) {
    if (CacheLoader* loader = Loader()) loader->programAssetProgressCallback = std::move(callback);
}

// The callback can run before this method returns, namely when everything is cached (an empty list
// included) or when there is no loader. Otherwise it is handed to the loader and runs when that
// reports its result.
void CacheManager::LoadProgramAssetList(const std::string& group, const CacheLoader::AssetInfoList& list,
                                        GroupCallback callback) {
    CacheLoader::AssetInfoList toLoad;
    for (const RemoteConfig::AssetInfoPtr& info : list) {
        if (IsProgramAssetExists(info->name, info->md5)) continue;
        // The old copy goes first, so that a failed download cannot leave outdated content under
        // this path.
        RemoveFile(GetCachedProgramAssetPath(info->url));
        toLoad.push_back(info);
    }
    if (toLoad.empty()) {
        if (callback) callback(group, list, true);
        return;
    }
    CacheLoader* loader = Loader();
    if (!loader) {
        Logger::LogError("the module cache is not initialised: " + group);
        if (callback) callback(group, list, false);
        return;
    }
    // The loader may remember these URLs as loaded from an earlier download whose file has since
    // been deleted as stale: they must be fetched again.
    for (const RemoteConfig::AssetInfoPtr& info : toLoad) loader->RemoveFormLoadedSet(info->url);
    // The list is captured by copy because the caller's list may be gone when the download ends.
    // The loader hands back only what it fetched, whereas the caller is promised the whole group.
    loader->LoadProgramAssetList(group, toLoad,
                                 [list, callback = std::move(callback)](const std::string& g,
                                                                        const CacheLoader::AssetInfoList&, bool ok) {
                                     if (ok) {
                                         // Going through the whole list is harmless for assets
                                         // that were already cached: their records match, so they
                                         // neither change nor set the dirty flag.
                                         for (const RemoteConfig::AssetInfoPtr& info : list) {
                                             RefreshProgramAssetMeta(info->name, info->size, info->md5);
                                         }
                                     }
                                     if (callback) callback(g, list, ok);
                                 });
}

// Needs both the file and a record with the wanted digest. The file's bytes are not hashed here;
// the recorded digest stands for them. A changed digest in the configuration therefore makes the
// asset count as missing, even though its file is present.
bool CacheManager::IsProgramAssetExists(const std::string& name, const std::string& md5) {
    const Json& meta = S().meta;
    if (!IsFile(Join(LocalDirectoryHelper::GetProgramAssetFolderPath(), LastUrlPart(name)))) return false;
    const auto record = meta.find(name);
    if (record == meta.end() || !record->is_object()) return false;
    const auto digest = record->find("md5");
    return digest != record->end() && digest->is_string() && digest->get<std::string>() == md5;
}

bool CacheManager::IsProgramAssetExists(const CacheLoader::AssetInfoList& list) {
    for (const RemoteConfig::AssetInfoPtr& info : list) {
        if (!IsProgramAssetExists(info->name, info->md5)) return false;
    }
    return true;
}

// For example "a/b/icon.png" gives "icon.png", text without a slash is kept whole, and "a/b/"
// gives "_" because its last part is empty. A query string is not cut off.
std::string CacheManager::LastUrlPart(const std::string& url) {
    const std::size_t slash = url.find_last_of('/');
    std::string part = slash == std::string::npos ? url : url.substr(slash + 1);
    // "." and ".." would name a folder, not a file in it.
    if (part.empty() || part == "." || part == "..") part = "_" + part;
    return part;
}

std::string CacheManager::GetCachedProgramAssetPath(const std::string& url) {
    return Join(LocalDirectoryHelper::GetProgramAssetFolderPath(), LastUrlPart(url));
}

std::string CacheManager::GetCachedProgramAssetUrl(const std::string& url) {
    return TessalySettings::GetFileProtocolToken() + GetCachedProgramAssetPath(url);
}

// The record stays in the table, but the asset still counts as missing because the file is tested
// first.
void CacheManager::DeleteUnmatchCacheFile(const std::string& name) { RemoveFile(GetCachedProgramAssetPath(name)); }

void CacheManager::RefreshProgramAssetMeta(const std::string& name, std::int32_t size, const std::string& md5) {
    State& s = S();
    Json record = Json::object();
    record["name"] = name;
    record["size"] = size;
    record["md5"] = md5;
    const auto old = s.meta.find(name);
    if (old != s.meta.end() && old->is_object()) {
        const auto oldMd5 = old->find("md5");
        const auto oldSize = old->find("size");
        // Both digest and size must match for the old record to stay. Otherwise the whole record
        // is replaced, not just the field that differs.
        if (oldMd5 != old->end() && TextOf(*oldMd5) == md5 && oldSize != old->end() &&
            TextOf(*oldSize) == std::to_string(size)) {
            return;
        }
    }
    s.meta[name] = std::move(record);
    s.metaDirty = true;
}

void CacheManager::WriteProgramAssetMeta() {
    State& s = S();
    if (!s.metaDirty) return;
    s.metaDirty = false;
    // Still empty when Initialize has not run, as only ReadMeta sets it otherwise.
    if (s.metaPath.empty()) s.metaPath = LocalDirectoryHelper::GetProgramAssetMetaPath();
    const std::string text = ModuleJson::Serialize(s.meta);
    std::string failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Every attempt reopens the file truncated, so text left by a partial write is not
        // appended to.
        std::ofstream out(s.metaPath, std::ios::binary | std::ios::trunc);
        if (out) out << text;
        // Flushing here brings out errors of buffered output while they can still be seen; the
        // destructor would swallow them.
        if (out && out.flush()) return;
        failure = "cannot write " + s.metaPath;
    }
    Fail("CachedFile Meta文件更新失败 " + failure, ErrorCode::META_WRITE_FAILED);
}

// A cached file answers the callback synchronously, so callers must be ready for it before this
// call returns.
void CacheManager::LoadAsset(const std::string& url, UrlCallback callback) {
    if (IsAssetExists(url)) {
        if (callback) callback(url, true);
        return;
    }
    CacheLoader* loader = Loader();
    if (!loader) {
        Logger::LogError("the module cache is not initialised: " + url);
        if (callback) callback(url, false);
        return;
    }
    loader->RemoveFormLoadedSet(url);  // its file is gone: fetch it again
    loader->LoadAsset(url, std::move(callback), CacheLoader::ASSET_RETRY_COUNT);
}

std::string CacheManager::CachedAssetFileName(const std::string& url) {
    std::uint32_t hash = 0;
    // Runs over UTF-16 units, not UTF-8 bytes, and wraps at 32 bits. For "ab" it gives 97 * 31 +
    // 98 = 3105, so the file is named "00000C21-ab". Changing this would orphan files cached
    // earlier.
    for (const char16_t unit : Framework::Utf8ToUtf16(url)) hash = hash * 31u + unit;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08X", hash);
    std::string name = LastUrlPart(url);
    // The characters a file name cannot hold, replaced by 'A' + their index in that list.
    static constexpr char kInvalid[] = {'\0', '/'};
    for (char& c : name) {
        for (std::size_t i = 0; i < sizeof kInvalid; ++i) {
            if (c == kInvalid[i]) c = static_cast<char>('A' + i);
        }
    }
    return std::string(prefix) + "-" + name;
}

bool CacheManager::IsAssetExists(const std::string& url) { return IsFile(GetCachedAssetPath(url)); }

std::string CacheManager::GetCachedAssetPath(const std::string& url) {
    return Join(LocalDirectoryHelper::GetAssetFolderPath(), CachedAssetFileName(url));
}

std::string CacheManager::GetCachedAssetUrl(const std::string& url) {
    return TessalySettings::GetFileProtocolToken() + GetCachedAssetPath(url);
}

void CacheManager::DeleteAsset(const std::string& url) { RemoveFile(GetCachedAssetPath(url)); }

void CacheManager::Clear() {
    if (CacheLoader* loader = Loader()) loader->Clear();
}

// A reference to the live table, so later record updates show through it.
const Json& CacheManager::ProgramAssetMeta() { return S().meta; }
bool CacheManager::IsMetaDirty() { return S().metaDirty; }

// Only the in-memory state is replaced, which lets Initialize run again; files on disk stay.
void CacheManager::ResetForTesting() { S() = State{}; }

}  // namespace com::quorrel::tessaly
