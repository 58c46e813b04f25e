/*
 * Keeps loaded assets in two process-wide dictionaries and turns fetched bundles, pictures and
 * texts into their entries. A key lives in at most one of the two: strong entries are counted by
 * GetAsset and ReleaseAsset, weak ones keep count 0 and the release time set when they were added.
 * The parsers run first and pool their result through AddAsset; lookups then find it, and the
 * sweeps remove it by count or release time. The sweeps share one result list, so copy it before
 * the next sweep or Clear.
 */
#include "activity/AssetPool.h"


#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/GIFDecoder.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/NetCompress.h"
#include "engine/Time.h"
#include "engine/WebResponse.h"

namespace com::quorrel::tessaly {

namespace {

using Dict = std::map<std::string, AssetPool::Asset>;

// The deleted list is the buffer both sweeps return by reference; each clears it before filling it
// again.
struct State {
    Dict strong, weak;
    std::vector<std::string> deleted;
};

State& S() {
    static State state;
    return state;
}

// Release times and sweeps must both use this clock, as they are compared directly.
float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// A parser's failure: reported, logged, and the cached file it came from deleted.
bool ParseFailed(const std::string& url, const std::string& message, const char* prefix = "资源解析失败： ") {
    DelegateAggregator::ReportError(message, ErrorCode::ASSET_PARSE_FAILED);
    Logger::LogError(prefix + url + "\n" + message);
    // Without this, the next request for the URL would be answered from the same unreadable file
    // instead of a new download.
    LocalDirectoryHelper::DeleteAssetByUrl(url);
    return false;
}

// Every asset a bundle request loaded, else every asset of the bundle.
std::vector<engine::Ref<engine::Object>> Loaded(engine::AssetBundle& bundle, engine::AssetBundleRequest* request) {
    if (request && request->isDone()) return request->allAssets();
    return bundle.LoadAllAssets();
}

// Matches anywhere in the URL, not just at its end, so "a.zip?v=2" counts as packed.
bool ContainsAny(const std::string& url, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (url.find(part) != std::string::npos) return true;
    }
    return false;
}

// True even when AddAsset refuses a key already pooled, since the URL then still has its first
// object.
bool AddTexture(const std::string& url, engine::Ref<engine::Texture2D> texture, bool isCacheInMemory) {
    texture->SetName(url);
    AssetPool::AddAsset(url, engine::Ref<engine::Object>(texture), 0, isCacheInMemory);
    return true;
}

}  // namespace

AssetPool::Asset::Asset(std::string key, Value object, std::int32_t referenceCount)
    : Key(std::move(key)), Object(std::move(object)) {
    SetReferenceCount(referenceCount);
}

// A count that reaches 0 at 100 s sets the release time to 160 s; a new reference before the sweep
// sets it back to kNever.
void AssetPool::Asset::SetReferenceCount(std::int32_t count) {
    _referenceCount = count;
    ReleaseTime = count == 0 ? Now() + static_cast<float>(DELETE_ASSET_INTERVAL) : kNever;
}

// Both dictionaries are checked before adding, which keeps a key from being strong and weak at
// once; Find and GetAsset rely on that.
bool AssetPool::AddAsset(const std::string& key, Value obj, std::int32_t referenceCount, bool isCacheInMemory) {
    State& s = S();
    if (s.strong.contains(key)) {
        Logger::LogError("StrongAssetDict 重复资源： " + key);
        return false;
    }
    if (s.weak.contains(key)) {
        Logger::LogError("WeakAssetDict 重复资源： " + key);
        return false;
    }
    if (isCacheInMemory) {
        s.strong.emplace(key, Asset(key, std::move(obj), referenceCount));
    } else {
        // The caller's count is dropped here: weak entries start at 0, so their 60 s run from this
        // moment and later reads do not extend them.
        s.weak.emplace(key, Asset(key, std::move(obj), 0));
    }
    return true;
}

bool AssetPool::HasAsset(const std::string& key) { return IsInStrongDict(key) || IsInWeakDict(key); }
bool AssetPool::IsInStrongDict(const std::string& key) { return S().strong.contains(key); }
bool AssetPool::IsInWeakDict(const std::string& key) { return S().weak.contains(key); }

const AssetPool::Asset* AssetPool::Find(const std::string& key) {
    State& s = S();
    if (const auto it = s.strong.find(key); it != s.strong.end()) return &it->second;
    if (const auto it = s.weak.find(key); it != s.weak.end()) return &it->second;
    return nullptr;
}

// Each successful read of a strong entry needs one ReleaseAsset to balance it; for weak entries
// ReleaseAsset does nothing.
std::optional<AssetPool::Value> AssetPool::GetAsset(const std::string& key) {
    State& s = S();
    if (const auto it = s.strong.find(key); it != s.strong.end()) {
        it->second.SetReferenceCount(it->second.ReferenceCount() + 1);
        return it->second.Object;
    }
    if (const auto it = s.weak.find(key); it != s.weak.end()) return it->second.Object;
    return std::nullopt;
}

void AssetPool::ReleaseAsset(const std::string& key) {
    State& s = S();
    if (const auto it = s.strong.find(key); it != s.strong.end()) {
        it->second.SetReferenceCount(it->second.ReferenceCount() - 1);
    }
}

// An entry that holds a text or nothing gives null, just like a missing key.
engine::Ref<engine::TextAsset> AssetPool::FindLuaAsset(const std::string& key) {
    const Asset* asset = Find(key);
    if (!asset) return nullptr;
    if (const auto* object = std::get_if<engine::Ref<engine::Object>>(&asset->Object)) {
        return object->As<engine::TextAsset>();
    }
    return nullptr;
}

const std::vector<std::string>& AssetPool::DeleteZeroReferenceAsset(bool isForce) {
    State& s = S();
    s.deleted.clear();
    const float now = Now();
    for (Dict* dict : {&s.strong, &s.weak}) {
        for (auto it = dict->begin(); it != dict->end();) {
            // The comparison is strict: an entry due at 160 s stays at exactly 160 s and goes at
            // the next later sweep. Forced, the time is ignored, so the weak dictionary empties
            // completely.
            const bool drop = isForce ? it->second.ReferenceCount() == 0 : it->second.ReleaseTime < now;
            if (drop) {
                s.deleted.push_back(it->first);
                it = dict->erase(it);
            } else {
                ++it;
            }
        }
    }
    return s.deleted;
}

// Works on whatever object is pooled under the key, not only textures. An entry with a count other
// than 0 is left alone and the returned list stays empty.
const std::vector<std::string>& AssetPool::DeleteZeroReferenceTexture(const std::string& key) {
    State& s = S();
    s.deleted.clear();
    for (Dict* dict : {&s.strong, &s.weak}) {
        const auto it = dict->find(key);
        if (it == dict->end() || it->second.ReferenceCount() != 0) continue;
        if (const auto* object = std::get_if<engine::Ref<engine::Object>>(&it->second.Object)) {
            // The object has to be destroyed before the erase, because the entry's reference is
            // the way to reach it.
            if (engine::Object* live = object->Get()) engine::Object::DestroyImmediate(live);
        }
        dict->erase(it);
        s.deleted.push_back(key);
    }
    return s.deleted;
}

std::vector<std::pair<std::string, std::int32_t>> AssetPool::GetAssetReferenceCountDict() {
    std::vector<std::pair<std::string, std::int32_t>> counts;
    for (const auto& [key, asset] : S().strong) counts.emplace_back(key, asset.ReferenceCount());
    for (const auto& [key, asset] : S().weak) counts.emplace_back(key, 0);
    return counts;
}

void AssetPool::Clear() {
    State& s = S();
    s.strong.clear();
    s.weak.clear();
    s.deleted.clear();
}

// Entries are keyed by asset name, not by URL, so scripts are found by name whichever bundle
// brought them. A name already pooled keeps its first asset.
bool AssetPool::ParseLuaAsset(const std::string& url, engine::AssetBundle* bundle, engine::AssetBundleRequest* request) {
    if (!bundle) return ParseFailed(url, "the answer holds no asset bundle", "资源解析失败 ");
    for (const engine::Ref<engine::Object>& asset : Loaded(*bundle, request)) {
        if (asset) AddAsset(asset->GetName(), asset, LUA_INIT_REFERENCE_COUNT, true);
    }
    bundle->Unload(false);
    return true;
}

bool AssetPool::ParsePrefabAsset(const std::string& url, engine::AssetBundle* bundle,
                                 engine::AssetBundleRequest* request, bool isCacheInMemory) {
    if (!bundle) return ParseFailed(url, "the answer holds no asset bundle");
    const std::vector<engine::Ref<engine::Object>> assets = Loaded(*bundle, request);
    if (assets.size() >= 2) {
        // Nothing was pooled yet, so the loaded assets may go with the bundle; the other path
        // unloads with false because the pooled template is still needed.
        bundle->Unload(true);
        return ParseFailed(url, "资源打包不符合规范，一个AssetBundle中只能有一个Prefab， " + url);
    }
    if (!assets.empty()) AddAsset(url, assets.front(), 0, isCacheInMemory);
    bundle->Unload(false);
    return true;
}

// The bundle itself is the asset here, so it is not unloaded as in the other bundle parsers.
bool AssetPool::ParseAssetBundle(const std::string& url, engine::AssetBundle* bundle) {
    AddAsset(url, engine::Ref<engine::Object>(bundle), 0, false);
    return true;
}

bool AssetPool::ParseImageAsset(const std::string& url, const engine::WebRequest& request, bool isCacheInMemory) {
    std::string error;
    engine::Ref<engine::Texture2D> texture = engine::WebResponse::GetTexture(request, &error);
    if (!texture) return ParseFailed(url, error);
    return AddTexture(url, texture, isCacheInMemory);
}

// The GIF decoder goes first and its failure is not reported; the error reported is the texture
// decoder's, once both have failed.
bool AssetPool::ParsePortraitAsset(const std::string& url, const engine::WebRequest& request, bool isCacheInMemory) {
    const std::vector<std::uint8_t> bytes(request.data().begin(), request.data().end());
    engine::Ref<engine::Texture2D> texture = GIFDecoder::Instance().Decode(&bytes);
    std::string error;
    if (!texture) texture = engine::WebResponse::GetTexture(request, &error);
    if (!texture) return ParseFailed(url, error);
    return AddTexture(url, texture, isCacheInMemory);
}

bool AssetPool::ParseTextAsset(const std::string& url, const engine::WebRequest* request) {
    if (!request) return true;
    const std::string& body = request->data();
    if (ContainsAny(url, {".zlib", ".zip", ".gz", ".tar"})) {
        const std::optional<std::string> text = NetCompress::UnCompressToString(
            reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::int32_t>(body.size()));
        if (!text || text->empty()) {
            const std::string message = "资源解压失败： " + url;
            DelegateAggregator::ReportError(message, ErrorCode::ASSET_PARSE_FAILED);
            Logger::LogError(message);
            // The empty entry makes HasAsset true for the URL, while its value holds neither text
            // nor object.
            AddAsset(url, std::monostate{}, 0, false);
            return true;
        }
        AddAsset(url, *text, 0, false);
        return true;
    }
    AddAsset(url, body, 0, false);
    return true;
}

}  // namespace com::quorrel::tessaly
