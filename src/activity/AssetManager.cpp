/*
 * Answers asset requests from the nearest source: the memory pool, then a cached file, then a
 * download into the cache that is loaded from there. The loaders fill the pool, and the callbacks
 * are answered from it under the URL that was loaded. Pool keys therefore depend on whether a file
 * is cached, and lookups and releases compute them the same way. Program assets follow the same
 * path but are identified by name and digest. Initialize must run first, since it creates the
 * loaders and connects the script and panel managers to this class.
 */
#include "activity/AssetManager.h"

#include <algorithm>
#include <cctype>

#include "activity/CacheManager.h"
#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/LuaStateManager.h"
#include "activity/PanelManager.h"
#include "engine/Prefab.h"

namespace com::quorrel::tessaly {

namespace {

// The three references are null until Initialize sets them, so users of the loader getters test
// the result before each use.
struct State {
    bool initialized = false;
    engine::Ref<WwwLoader> www;
    engine::Ref<AssetLoader> assetLoader;
    engine::Ref<BundleLoader> bundleLoader;
};

State& S() {
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are constructed.
    static State state;
    return state;
}

using Answer = std::function<void(std::optional<AssetPool::Value>)>;

// Loads `loadUrl` with the loader its type allows (the bundle loader only for a cached file), then
// answers from the pool under that URL.
void LoadWith(const std::string& loadUrl, bool cached, AssetConfig config, bool bundleAllowed, Answer answer) {
    // The pool is asked for loadUrl, captured here, and not for the URL that the loader passes to
    // its callback. A failed load answers with nothing, without looking in the pool.
    auto done = [loadUrl, answer = std::move(answer)](const std::string&, bool ok) {
        answer(ok ? AssetPool::GetAsset(loadUrl) : std::nullopt);
    };
    BundleLoader* bundle = AssetManager::GetBundleLoader();
    AssetLoader* web = AssetManager::GetAssetLoader();
    // All four conditions must hold for the bundle loader; otherwise the web loader takes over,
    // which handles cached and remote URLs alike. A cached image, for example, has bundleAllowed
    // false and is read by the web loader from its cache URL.
    if (cached && bundleAllowed && bundle && AssetManager::CanUseBundleLoader()) {
        bundle->LoadAsset(loadUrl, config, std::move(done));
    } else if (web) {
        web->LoadAsset(loadUrl, config, std::move(done));
    } else {
        Logger::LogError("the module's asset loaders are not initialised: " + loadUrl);
        // The caller still gets its answer, an empty one, so a missing loader does not leave it
        // waiting.
        done(loadUrl, false);
    }
}

// A plain asset's file: its cache URL when cached, else its remote URL.
void LoadStep(const std::string& url, AssetConfig config, bool bundleAllowed, Answer answer) {
    // The cache is asked anew because this also runs after a download, when the file that Get did
    // not find may be there.
    const bool cached = CacheManager::IsAssetExists(url);
    LoadWith(cached ? CacheManager::GetCachedAssetUrl(url) : url, cached, config, bundleAllowed, std::move(answer));
}

// Pool, else cache, else a download into the cache first.
void Get(const std::string& url, AssetConfig config, bool bundleAllowed, Answer answer) {
    const std::string key = AssetManager::GetAssetPoolKey(url);
    if (AssetPool::HasAsset(key)) {
        // A pool hit answers at once, before Get returns. Callers must be ready for their callback
        // to run inside their own call.
        answer(AssetPool::GetAsset(key));
    } else if (CacheManager::IsAssetExists(url)) {
        LoadStep(url, config, bundleAllowed, std::move(answer));
    } else {
        CacheManager::LoadAsset(url, [config, bundleAllowed, answer = std::move(answer)](const std::string& u, bool ok) {
            if (ok) {
                // This lambda is not mutable, so the captured answer is const here and is copied,
                // not moved.
                LoadStep(u, config, bundleAllowed, answer);
            } else {
                answer(std::nullopt);
            }
        });
    }
}

template <class T>
T* ObjectOf(const std::optional<AssetPool::Value>& value) {
    // Null covers four cases: no value, a value that holds no object (text is stored as a string),
    // an object that is gone, and an object of another type.
    if (!value) return nullptr;
    const auto* object = std::get_if<engine::Ref<engine::Object>>(&*value);
    if (!object) return nullptr;
    engine::Object* live = object->Get();
    // The type must match exactly, not only by derivation.
    return live && &live->GetType() == &T::StaticType() ? static_cast<T*>(live) : nullptr;
}

Answer Instantiating(AssetManager::SceneNodeCallback callback) {
    return [callback = std::move(callback)](std::optional<AssetPool::Value> value) {
        engine::Prefab* prefab = ObjectOf<engine::Prefab>(value);
        // Each successful request creates a new instance from the shared prefab. Every kind of
        // failure reaches the caller as a null node.
        if (callback) callback(prefab ? prefab->Instantiate() : nullptr);
    };
}

Answer Texturing(AssetManager::TextureCallback callback) {
    return [callback = std::move(callback)](std::optional<AssetPool::Value> value) {
        if (callback) callback(ObjectOf<engine::Texture2D>(value));
    };
}

void LoadProgramPrefab(const AssetManager::AssetInfoPtr& info, Answer answer) {
    // A program asset counts as cached only when both name and digest match, whereas a plain asset
    // is looked up by URL. The prefab is loaded with its keep-in-memory flag set.
    const bool cached = CacheManager::IsProgramAssetExists(info->name, info->md5);
    LoadWith(cached ? CacheManager::GetCachedProgramAssetUrl(info->url) : info->url, cached, {AssetType::Prefab, true},
             true, std::move(answer));
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, and a UTF-8 byte such as 0xE4 is -28 where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void AssetManager::Initialize() {
    State& s = S();
    // A second call returns here, so the node does not get a second set of loader components and
    // the sources below are not replaced.
    if (s.initialized) return;
    s.initialized = true;
    engine::SceneObject* node = DelegateAggregator::GetSceneNode();
    s.www = node->AddComponent<WwwLoader>();
    AssetLoader* assetLoader = node->AddComponent<AssetLoader>();
    BundleLoader* bundleLoader = node->AddComponent<BundleLoader>();
    assetLoader->Initialize();
    bundleLoader->Initialize();
    // The loaders are stored only after their Initialize has run, so the getters do not hand out
    // one that is not ready.
    s.assetLoader = assetLoader;
    s.bundleLoader = bundleLoader;
    // The module's scripts and panels read their bundles, templates and textures through here.
    LuaStateManager::SetLuaBytesSource(&AssetManager::GetLuaBytes);
    PanelAssetSource source;
    source.getPanelSceneNode = [](const AssetInfoPtr& info, std::function<void(engine::SceneObject*)> done) {
        GetPanelSceneNode(info, std::move(done));
    };
    source.releaseProgramAsset = [](const AssetInfoPtr& info) {
        if (info) ReleaseProgramAsset(info);
    };
    source.getImage = [](const std::string& url, bool isCacheInMemory, std::function<void(engine::Texture2D*)> done) {
        GetImage(url, isCacheInMemory, std::move(done));
    };
    source.getPortrait = [](const std::string& url, bool isCacheInMemory,
                            std::function<void(engine::Texture2D*)> done) {
        GetPortrait(url, isCacheInMemory, std::move(done));
    };
    // The lambdas capture nothing and reach the loaders through the static state at the time of
    // each call, so nothing in them can go stale.
    PanelManager::SetAssetSource(std::move(source));
}

AssetLoader* AssetManager::GetAssetLoader() { return S().assetLoader.Get(); }
BundleLoader* AssetManager::GetBundleLoader() { return S().bundleLoader.Get(); }

void AssetManager::LoadWww(const std::string& url, const std::string& requestJson, bool isPost,
                           WwwLoader::Callback callback) {
    if (WwwLoader* www = S().www.Get()) {
        www->LoadWww(url, requestJson, isPost, std::move(callback));
    } else if (callback) {
        // An empty string is the failure answer when there is no WwwLoader.
        callback(std::string());
    }
}

void AssetManager::LoadWww(const std::string& url, const std::string& requestJson, const std::string& binaryData,
                           bool isPost, WwwLoader::Callback callback) {
    if (WwwLoader* www = S().www.Get()) {
        www->LoadWww(url, requestJson, binaryData, isPost, std::move(callback));
    } else if (callback) {
        callback(std::string());
    }
}

void AssetManager::LoadProgramAssetList(const std::string& group, const AssetInfoList& list, GroupCallback callback) {
    // Works in two stages: the whole list is brought into the cache, then its script bundles are
    // loaded into the pool. The group's callback runs after the second stage, or right after the
    // first if that fails. Other entries, such as panel prefabs, are only cached here and loaded
    // when they are asked for.
    CacheManager::LoadProgramAssetList(group, list,
                                       [callback = std::move(callback)](const std::string& g, const AssetInfoList& l, bool ok) {
                                           if (ok) {
                                               LoadLuaAssetList(g, l, callback);
                                           } else if (callback) {
                                               callback(g, l, false);
                                           }
                                       });
}

void AssetManager::LoadLuaAssetList(const std::string& group, const AssetInfoList& list, GroupCallback callback) {
    std::vector<std::string> urls, digests;
    for (const AssetInfoPtr& info : list) {
        // An entry that is not a script bundle is skipped and does not count as a failure.
        if (info->url.find(LUA_ASSET_TOKEN) == std::string::npos) continue;
        if (!CacheManager::IsProgramAssetExists(info->name, info->md5)) {
            // Scripts never run from anywhere but a checked cache file.
            CacheManager::DeleteUnmatchCacheFile(info->name);
            const std::string message = "script bundle is not cached with its listed digest, url: " + info->url;
            Logger::LogError(message);
            DelegateAggregator::ReportError(message, ErrorCode::MD5_VALIDATE_FAILED);
            // One script missing from the cache fails the whole group. No loader has been called
            // yet at this point, so none of the group's scripts are loaded.
            if (callback) callback(group, list, false);
            return;
        }
        // The two vectors grow together, because the loaders pair them by index. For a list of a
        // panel and scripts A and B, A is at 0 and B at 1 in both, although their places in the
        // list are 1 and 2.
        urls.push_back(CacheManager::GetCachedProgramAssetUrl(info->url));
        digests.push_back(info->md5);
    }
    // Group and list are captured by copy because the answer may come after this function has
    // returned.
    auto done = [group, list, callback = std::move(callback)](const std::vector<std::string>&, bool ok) {
        if (callback) callback(group, list, ok);
    };
    BundleLoader* bundle = GetBundleLoader();
    AssetLoader* web = GetAssetLoader();
    if (bundle && CanUseBundleLoader()) {
        bundle->LoadLuaAssetList(urls, digests, std::move(done));
    } else if (web) {
        web->LoadLuaAssetList(urls, digests, std::move(done));
    } else {
        done(urls, false);
    }
}

void AssetManager::GetPanelSceneNode(const AssetInfoPtr& assetInfo, SceneNodeCallback callback) {
    // The callback is wrapped before the null test, so a missing assetInfo also reaches the caller
    // as a null node.
    Answer answer = Instantiating(std::move(callback));
    if (!assetInfo) {
        answer(std::nullopt);
        return;
    }
    const std::string key = GetProgramAssetPoolKey(assetInfo);
    if (AssetPool::HasAsset(key)) {
        answer(AssetPool::GetAsset(key));
    } else if (CacheManager::IsProgramAssetExists(assetInfo->name, assetInfo->md5)) {
        LoadProgramPrefab(assetInfo, std::move(answer));
    } else {
        // The cache holds no file with this name and digest, so a file of that name with another
        // digest is dropped before the download starts.
        CacheManager::DeleteUnmatchCacheFile(assetInfo->name);
        CacheManager::LoadAsset(assetInfo->url, [assetInfo, answer = std::move(answer)](const std::string&, bool ok) {
            if (ok) {
                LoadProgramPrefab(assetInfo, answer);
            } else {
                answer(std::nullopt);
            }
        });
    }
}

void AssetManager::GetSceneNode(const std::string& url, bool isCacheInMemory, SceneNodeCallback callback) {
    Get(url, {AssetType::Prefab, isCacheInMemory}, true, Instantiating(std::move(callback)));
}

void AssetManager::GetText(const std::string& url, TextCallback callback) {
    Get(url, {AssetType::Text, false}, false, [callback = std::move(callback)](std::optional<AssetPool::Value> value) {
        const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
        // The optional keeps an empty text apart from a text that could not be loaded.
        if (callback) callback(text ? std::optional<std::string>(*text) : std::nullopt);
    });
}

void AssetManager::GetImage(const std::string& url, bool isCacheInMemory, TextureCallback callback) {
    Get(url, {AssetType::Image, isCacheInMemory}, false, Texturing(std::move(callback)));
}

void AssetManager::GetPortrait(const std::string& url, bool isCacheInMemory, TextureCallback callback) {
    Get(url, {AssetType::Portrait, isCacheInMemory}, false, Texturing(std::move(callback)));
}

void AssetManager::GetAssetBundle(const std::string& url, BundleCallback callback) {
    // Raw bundles may use the bundle loader, as prefabs do; text, images and portraits may not,
    // because BundleLoader has no parser for them.
    Get(url, {AssetType::Assetbundle, false}, true, [callback = std::move(callback)](std::optional<AssetPool::Value> value) {
        if (callback) callback(ObjectOf<engine::AssetBundle>(value));
    });
}

std::optional<std::vector<std::uint8_t>> AssetManager::GetLuaBytes(const std::string& name) {
    const std::string key = name + ".lua";
    // The exact key is tried first, which spares the scan below. If the key is found but its value
    // is not a TextAsset, the search ends without an answer.
    if (AssetPool::FindLuaAsset(key)) {
        const std::optional<AssetPool::Value> value = AssetPool::GetAsset(key);
        if (engine::TextAsset* text = ObjectOf<engine::TextAsset>(value)) return text->GetBytes();
        return std::nullopt;
    }
    // Script names in bundles are lower case: both sides compared in lower case.
    const std::string lowered = Lower(key);
    for (const auto& [poolKey, count] : AssetPool::GetAssetReferenceCountDict()) {
        // Each scan walks the whole pool, so the cheap membership test comes before the lowering.
        // For the name "ui/Main" the wanted key is "ui/main.lua", which a pool key "UI/Main.lua"
        // matches after lowering.
        if (!AssetPool::IsInStrongDict(poolKey) || Lower(poolKey) != lowered) continue;
        if (const engine::Ref<engine::TextAsset> text = AssetPool::FindLuaAsset(poolKey)) return text->GetBytes();
    }
    return std::nullopt;
}

std::optional<AssetPool::Value> AssetManager::GetAsset(const std::string& url) { return AssetPool::GetAsset(GetAssetPoolKey(url)); }

void AssetManager::ReleaseAsset(const std::string& url) { AssetPool::ReleaseAsset(GetAssetPoolKey(url)); }

void AssetManager::ReleaseProgramAsset(const AssetInfoPtr& assetInfo) {
    if (assetInfo) AssetPool::ReleaseAsset(GetProgramAssetPoolKey(assetInfo));
}

namespace {

void ForgetLoaded(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        // A key that has left the pool must leave the loaded sets too, or a loader would still
        // count it as loaded. Both loaders are told, because the key does not show which of them
        // loaded it.
        if (AssetLoader* web = AssetManager::GetAssetLoader()) web->RemoveFormLoadedSet(key);
        if (BundleLoader* bundle = AssetManager::GetBundleLoader()) bundle->RemoveFormLoadedSet(key);
    }
}

}  // namespace

void AssetManager::DeleteZeroReferenceAsset(bool isForce) { ForgetLoaded(AssetPool::DeleteZeroReferenceAsset(isForce)); }

void AssetManager::DeleteZeroReferenceTexture(const std::string& url) {
    ForgetLoaded(AssetPool::DeleteZeroReferenceTexture(GetAssetPoolKey(url)));
}

void AssetManager::Clear() {
    // The loaders go first, so pending loads are dropped before the cache and the pool are
    // emptied. The components themselves stay, and new requests need no second Initialize.
    if (AssetLoader* web = GetAssetLoader()) web->Clear();
    if (BundleLoader* bundle = GetBundleLoader()) bundle->Clear();
    CacheManager::Clear();
    AssetPool::Clear();
}

bool AssetManager::CanUseBundleLoader() {
    const std::shared_ptr<RemoteConfig> config = DelegateAggregator::GetRemoteConfig();
    // The remote switch "wwwLoader" sends all loads to the web loader. Without a remote config the
    // bundle loader is allowed. The switch is read for each load, so a change applies from the
    // next one.
    return !(config && config->GetFunctionSwitch("wwwLoader"));
}

std::string AssetManager::GetAssetPoolKey(const std::string& url) {
    // The key reflects the cache at the moment of the call: once a file is cached, the same URL
    // gives its cache URL instead of the remote one.
    return CacheManager::IsAssetExists(url) ? CacheManager::GetCachedAssetUrl(url) : url;
}

std::string AssetManager::GetProgramAssetPoolKey(const AssetInfoPtr& assetInfo) {
    // assetInfo is dereferenced without a test, so callers must rule out null first.
    return CacheManager::IsProgramAssetExists(assetInfo->name, assetInfo->md5)
               ? CacheManager::GetCachedProgramAssetUrl(assetInfo->url)
               : assetInfo->url;
}

void AssetManager::ResetForTesting() {
    // Also resets the initialized flag, so the next Initialize adds new loaders and connects the
    // sources again.
    S() = State{};
    AssetPool::Clear();
}

}  // namespace com::quorrel::tessaly
