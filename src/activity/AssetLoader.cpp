/*
 * Turns queued URLs into entries of the asset pool. A request first records how its URL is to be
 * parsed, then goes into the base class's queue; when the content arrives, the recorded config
 * picks the pool's parser. AssetLoader plugs into the base's web request flow with two hooks, one
 * that opens a bundle and one that parses it, and passes the bundle between them in members.
 * BundleLoader replaces the loading routine itself and keeps the open bundle in that routine's
 * state. Script digests are checked before a bundle is opened.
 */
#include "activity/AssetLoader.h"

#include <fstream>
#include <iterator>

#include "activity/AssetManager.h"
#include "activity/AssetPool.h"
#include "activity/CachedFileMd5Helper.h"
#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "engine/Time.h"
#include "engine/WebResponse.h"

namespace com::quorrel::tessaly {

namespace {

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// These types arrive as asset bundles and need a bundle request before they can be parsed. Image,
// Text and Portrait are parsed straight from the web request instead.
bool IsBundleType(AssetType type) {
    return type == AssetType::Lua || type == AssetType::Prefab || type == AssetType::Assetbundle;
}

const char* kGivenUp = "将资源加载到内存失败，且超过最大重试次数, url: ";

}  // namespace

const LoadConfig* AssetConfigDict::Find(const std::string& url) const {
    // Keys pass through GetOriginalUrl here as in Set, so a URL finds its config whichever form it
    // was queued in. The returned pointer refers into the map: it survives later insertions but
    // not a Clear.
    const auto it = _dict.find(AbstractLoader::GetOriginalUrl(url));
    return it == _dict.end() ? nullptr : &it->second;
}

void AssetConfigDict::LoadAsset(AbstractLoader& loader, const std::string& url, AssetConfig config,
                                SingleTask::Callback callback) {
    // The config must be in place before the URL is queued, because the handlers look it up and
    // fail a URL that has none. A second request for the same URL overwrites the first one's
    // config. The empty digest means that no check is made.
    Set(url, {config, {}});
    loader.LoadAsset(url, std::move(callback), 0);
}

void AssetConfigDict::LoadLuaAssetList(AbstractLoader& loader, const std::vector<std::string>& urlList,
                                       const std::vector<std::string>& digests, BatchTask::Callback callback) {
    for (std::size_t i = 0; i < urlList.size(); ++i) {
        // Digests are matched to URLs by index. With three URLs and two digests, the third URL
        // gets an empty digest, which both loaders treat as none listed.
        Set(urlList[i], {{AssetType::Lua, true}, i < digests.size() ? digests[i] : std::string()});
    }
    loader.LoadAssetList(urlList, std::move(callback), 0);
}

void AssetLoader::Initialize() {
    AbstractLoader::Initialize();
    // Starts the interval now, so the first sweep comes a full interval after initialisation and
    // not at the first Update.
    _lastDeleteTime = Now();
}

void AssetLoader::LoadAsset(const std::string& url, AssetConfig config, SingleTask::Callback callback) {
    _assetConfigDict.LoadAsset(*this, url, config, std::move(callback));
}

void AssetLoader::LoadLuaAssetList(const std::vector<std::string>& urlList, const std::vector<std::string>& digests,
                                BatchTask::Callback callback) {
    _assetConfigDict.LoadLuaAssetList(*this, urlList, digests, std::move(callback));
}

void AssetLoader::Clear() {
    _assetConfigDict.Clear();
    // A bundle opened for a request that the clear drops is not wanted any more.
    if (engine::AssetBundle* open = _bundle.Get()) open->Unload(true);
    _bundle = nullptr;
    _bundleUrl.clear();
    AbstractLoader::Clear();
}

void AssetLoader::Update() {
    AbstractLoader::Update();
    // With a last sweep at 100.0 s, an Update at 159.9 s does nothing and one at 160.0 s sweeps.
    // The sweep goes through AssetManager, not straight to the pool, so the swept keys also leave
    // the loaders' loaded sets.
    if (Now() - _lastDeleteTime >= static_cast<float>(DELETE_ZERO_REFERENCE_INTERVAL)) {
        _lastDeleteTime = Now();
        AssetManager::DeleteZeroReferenceAsset(false);
    }
}

std::shared_ptr<engine::AssetBundleRequest> AssetLoader::GetAssetBundleRequest(const std::string& url,
                                                                               engine::WebRequest& request) {
    _bundleUrl = url;
    _bundle = nullptr;
    // A null result has several causes: a type that needs no bundle, a missing config, a failed
    // digest or an answer that holds no bundle. This flag lets HandleLoadedContent tell the digest
    // failure from the others.
    _digestFailed = false;
    const LoadConfig* config = _assetConfigDict.Find(url);
    if (!config || !IsBundleType(config->config.type)) return nullptr;
    if (config->config.type == AssetType::Lua && !config->md5.empty() &&
        !CachedFileMd5Helper::CheckCachedFile(GetOriginalUrl(url), request.data(), config->md5)) {
        _digestFailed = true;
        return nullptr;
    }
    _bundle = engine::WebResponse::GetAssetBundle(request);
    if (!_bundle) return nullptr;
    return _bundle->LoadAllAssetsAsync();
}

bool AssetLoader::HandleLoadedContent(const std::string& url, engine::WebRequest& request,
                                      engine::AssetBundleRequest* bundleRequest) {
    if (TessalySettings::IsDebug) Logger::Log("<color=#00ff00>资源从本地加载到内存成功</color>, url: " + url);
    const LoadConfig* config = _assetConfigDict.Find(url);
    if (!config) return false;
    const std::string key = GetOriginalUrl(url);
    // The bundle is used only if it was opened for this very URL. The members are emptied before
    // parsing, so a later Clear cannot unload a bundle that the pool has taken over.
    engine::AssetBundle* bundle = _bundleUrl == url ? _bundle.Get() : nullptr;
    _bundle = nullptr;
    _bundleUrl.clear();
    // Reads and resets the flag in one step, so one script's failure does not carry over to the
    // next answer.
    if (std::exchange(_digestFailed, false)) return false;
    switch (config->config.type) {
        case AssetType::Lua:
            return AssetPool::ParseLuaAsset(key, bundle, bundleRequest);
        case AssetType::Prefab:
            return AssetPool::ParsePrefabAsset(key, bundle, bundleRequest, config->config.isCacheInMemory);
        case AssetType::Assetbundle:
            // ParseAssetBundle takes nothing but the bundle, so a missing one is reported here.
            // The script and prefab parsers above are handed the bundle as it is, null included.
            if (!bundle) {
                DelegateAggregator::ReportError("the answer holds no asset bundle: " + key, ErrorCode::ASSET_PARSE_FAILED);
                Logger::LogError("资源解析失败： " + key + "\nthe answer holds no asset bundle");
                return false;
            }
            return AssetPool::ParseAssetBundle(key, bundle);
        case AssetType::Image:
            return AssetPool::ParseImageAsset(key, request, config->config.isCacheInMemory);
        case AssetType::Text:
            return AssetPool::ParseTextAsset(key, &request);
        case AssetType::Portrait:
            return AssetPool::ParsePortraitAsset(key, request, config->config.isCacheInMemory);
    }
    return false;
}

void AssetLoader::HandleError(const std::string& url) { Logger::LogError(kGivenUp + url); }

void BundleLoader::LoadAsset(const std::string& url, AssetConfig config, SingleTask::Callback callback) {
    _assetConfigDict.LoadAsset(*this, url, config, std::move(callback));
}

void BundleLoader::LoadLuaAssetList(const std::vector<std::string>& urlList, const std::vector<std::string>& digests,
                                BatchTask::Callback callback) {
    _assetConfigDict.LoadLuaAssetList(*this, urlList, digests, std::move(callback));
}

void BundleLoader::Clear() {
    // A bundle that is still loading lives in DaemonLoad's state, out of reach here. The routine
    // notices the clear when it resumes and unloads the bundle itself.
    _assetConfigDict.Clear();
    AbstractLoader::Clear();
}

void BundleLoader::HandleError(const std::string& url) { Logger::LogError(kGivenUp + url); }

std::unique_ptr<engine::Routine> BundleLoader::DaemonLoad() {
    struct State {
        std::string url;
        std::uint64_t generation = 0;
        engine::Ref<engine::AssetBundle> bundle;
        std::shared_ptr<engine::AssetBundleRequest> request;
    };
    // The lambda runs from its top at every step, so whatever must outlast a wait is kept in this
    // shared state. A set request means that a load is under way; none means that the next URL can
    // start.
    auto state = std::make_shared<State>();
    return engine::Routine::From([this, state]() -> engine::Wait {
        State& s = *state;
        if (!s.request) {
            // Pausing only holds back new starts. A load that is already waiting has its request
            // set, skips this branch and is finished as usual.
            if (_toLoadQueue.empty() || TessalySettings::PauseDownloading) return engine::Wait::NextFrame();
            // The URL is copied and stays at the head of the queue until its load has succeeded or
            // failed.
            s.url = _toLoadQueue.front();
            s.generation = _generation;
            const std::string seedless = GetOriginalUrl(s.url);
            const std::string token = TessalySettings::GetFileProtocolToken();
            const std::string path = seedless.rfind(token, 0) == 0 ? seedless.substr(token.size()) : seedless;
            _loadingSet.insert(seedless);
            const LoadConfig* config = _assetConfigDict.Find(s.url);
            if (config && config->config.type == AssetType::Lua && !config->md5.empty()) {
                // The bytes that were checked are the bytes that are opened.
                std::ifstream in(path, std::ios::binary);
                // If the file cannot be opened, the bytes are empty and the stream's fail bit
                // makes the next test false. The bundle then stays null and the URL takes the
                // failure path below.
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (in.good() || in.eof()) {
                    if (CachedFileMd5Helper::CheckCachedFile(seedless, bytes, config->md5)) {
                        s.bundle = engine::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
                    }
                }
            } else {
                s.bundle = engine::AssetBundle::LoadFromFile(path);
            }
            // One exit for an unreadable file, a digest mismatch and a bundle that does not open.
            if (!s.bundle) {
                _errorQueue.push_back(s.url);
                PopHead(s.url);
                _loadingSet.erase(seedless);
                const std::string message = "从本地加载assetbundle失败url: " + s.url;
                Logger::LogError(message);
                DelegateAggregator::ReportError(message, ErrorCode::ASSET_PARSE_FAILED);
                return engine::Wait::NextFrame();
            }
            s.request = s.bundle->LoadAllAssetsAsync();
            if (!s.request->isDone()) return engine::Wait::For(s.request);
        }
        // Moving both out empties the state before any return below, so the next step starts with
        // a new URL.
        const std::shared_ptr<engine::AssetBundleRequest> request = std::move(s.request);
        const engine::Ref<engine::AssetBundle> bundle = std::move(s.bundle);
        // After a clear the same URL may have been queued again, so a matching head alone proves
        // nothing. The generation is compared first, and a mismatch skips PopHead and leaves the
        // new queue untouched.
        if (s.generation != _generation || !PopHead(s.url)) {
            // A Clear took the URL away meanwhile: the bundle is not wanted any more.
            if (engine::AssetBundle* open = bundle.Get()) open->Unload(true);
            return engine::Wait::NextFrame();
        }
        const std::string seedless = GetOriginalUrl(s.url);
        _loadingSet.erase(seedless);
        // Looked up again because a pointer taken before the wait may no longer be valid.
        const LoadConfig* config = _assetConfigDict.Find(s.url);
        if (TessalySettings::IsDebug) Logger::Log("<color=#008888>资源从本地加载到内存成功</color>, url: " + s.url);
        bool ok = false;
        if (config && config->config.type == AssetType::Lua) {
            ok = AssetPool::ParseLuaAsset(seedless, bundle.Get(), request.get());
        } else if (config && config->config.type == AssetType::Prefab) {
            ok = AssetPool::ParsePrefabAsset(seedless, bundle.Get(), request.get(), config->config.isCacheInMemory);
        } else if (config && config->config.type == AssetType::Assetbundle) {
            ok = AssetPool::ParseAssetBundle(seedless, bundle.Get());
        } else if (engine::AssetBundle* open = bundle.Get()) {
            // A type without a bundle parser, or a missing config, leaves ok false: the bundle is
            // unloaded and the URL goes to the error queue.
            open->Unload(true);
        }
        if (ok) {
            MarkLoaded(seedless);
        } else {
            _errorQueue.push_back(s.url);
        }
        return engine::Wait::NextFrame();
    });
}

}  // namespace com::quorrel::tessaly
