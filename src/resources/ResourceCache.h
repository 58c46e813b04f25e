// The resource registry: every asset request passes through it. It maps a requested path to the
// current language's variant, keeps exactly one Resource per resulting real path, requests a
// bundle's dependencies (from the main manifest) before the bundle, hands new resources to the
// loader of the load mode, and tells each waiting listener once when its resource is done. It
// counts references together with the callers and destroys, on request, what only it still holds.
// Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Callback.h"
#include "core/Singleton.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/SceneObject.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"
#include "resources/AssetAsyncLoader.h"
#include "resources/IResourceLoader.h"
#include "resources/Resource.h"
#include "resources/ResourceLoadMode.h"

namespace Framework {

class BundleResourceLoader;

// One waiting caller: a handler, a script function (with an optional table), or both.
class ResourceListener {
public:
    using CompleteHandler = Callback<std::shared_ptr<Resource>>;

    std::optional<CompleteHandler> completeHandler;
    lunex::LuaFunctionPtr luaHandler;
    lunex::LuaTablePtr luaHandlerTarget;

    // The handler first, then the script function.
    void InvokeCallback(const std::shared_ptr<Resource>& res) const;
    static void Invoke(const std::shared_ptr<Resource>& res, const std::optional<CompleteHandler>& completeHandler);
    // luaHandler(target, res) with a target, luaHandler(res) without.
    static void Invoke(const std::shared_ptr<Resource>& res, const lunex::LuaFunctionPtr& luaHandler,
                       const lunex::LuaTablePtr& luaHandlerTarget);
};

class ResourceCache : public Singleton<ResourceCache> {
    KIV_TYPE(ResourceCache, Singleton<ResourceCache>, "Framework.ResourceCache")

    using CompleteHandler = ResourceListener::CompleteHandler;

    ResourceCache();
    ~ResourceCache() override;

    // Keeps the mode; adds an asynchronous asset loader to `hangGO` and, in Direct mode, a
    // Direct loader component, otherwise a bundle loader (whose fetching
    // component also goes on `hangGO`). Each call adds new components.
    void Init(engine::SceneObject* hangGO, ResourceLoadMode loadMode, bool supportVantorCachingSystem = false);

    ResourceLoadMode resLoadMode() const { return resLoadMode_; }
    // The script file loader's switch: script files come from the script bundles.
    bool isLuaBundle() const;
    void SetIsLuaBundle(bool value);

    // The resource of the path's current-language variant, new or cached. A null path is logged
    // and rejected with std::invalid_argument; an empty one is not. For a resource already done
    // the handler and function run before this returns.
    std::shared_ptr<Resource> GetResource(const std::optional<std::string>& resPath, std::optional<CompleteHandler> onComplete,
                                          lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget,
                                          int resType = ResourceType::ASSET_BUNDLE, bool needPreloadAsset = false);
    std::shared_ptr<Resource> GetResource(const std::optional<std::string>& resPath, std::optional<CompleteHandler> onComplete,
                                          int resType = ResourceType::ASSET_BUNDLE, bool needPreloadAsset = false);
    std::shared_ptr<Resource> GetResource(const std::optional<std::string>& resPath, lunex::LuaFunctionPtr luaHandler,
                                          lunex::LuaTablePtr luaHandlerTarget, int resType = ResourceType::ASSET_BUNDLE,
                                          bool needPreloadAsset = false);
    // The cached resource or null; never creates, loads or counts.
    std::shared_ptr<Resource> GetResourceNoLoadIfNotExists(const std::optional<std::string>& resPath) const;
    std::string GetRealAssetPath(std::string_view resPath) const;

    void AddListener(const std::shared_ptr<Resource>& res, std::optional<CompleteHandler> onComplete,
                     lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget);
    void RemoveAllListener(const std::shared_ptr<Resource>& res);
    // Removes the most recently added equal listener, at most one.
    void RemoveListener(const std::optional<std::string>& resPath, const std::optional<CompleteHandler>& onComplete);
    void RemoveListener(const std::optional<std::string>& resPath, const lunex::LuaFunctionPtr& luaHandler,
                        const lunex::LuaTablePtr& luaHandlerTarget);
    std::size_t ListenerCount(const std::shared_ptr<Resource>& res) const;

    // From the loaders: every waiting listener once, each in its own guard; a failure destroys
    // the resource.
    void OnResourceDone(const std::shared_ptr<Resource>& res, bool isSuccess);

    void DestroyResource(const std::shared_ptr<Resource>& res);
    void DestroyResource(const std::optional<std::string>& resPath);
    // Destroys, over as many passes as it takes, every resource only the registry holds.
    void DestroyUnusedResources();

    // The bundle manifest the dependency resolution needs; the function gets the success.
    void LoadMainManifest(const std::string& path, lunex::LuaFunctionPtr luaHandler = nullptr,
                          lunex::LuaTablePtr luaTarget = nullptr);
    // Whether `realPath` names a main manifest requested through LoadMainManifest.
    bool IsMainManifestPath(const std::string& realPath) const { return mainManifestPaths_.count(realPath) != 0; }

    // Registers a loaded script bundle with the script file loader as a named search bundle.
    void AddLuaBundle(const std::string& bundleName, engine::Ref<engine::AssetBundle> bundle);

    void GetAssetAsync(const std::shared_ptr<Resource>& res, AssetAsyncLoader::AssetCallback callback,
                       std::optional<std::string> assetName = std::nullopt, const engine::TypeInfo* assetType = nullptr);
    bool IsInLoading() const;

    // Loader settings.
    void SetLoaderConcurCount(int count);
    void SetIsUseVantorWebRequest(bool isUse);
    void SetIsUseLoadFromCacheOrDownload(bool isUse);
    void EnableVantorCachingSystem(bool enable);
    void SetAssetAsynPreloaderMaxLoadingCount(int count);

    // The bundle cache.
    void EnableVantorCachingCompression(bool enable);
    std::int64_t VantorCachingExpirationDelayInSecs() const;
    void SetVantorCachingExpirationDelayInSecs(std::int64_t seconds);
    std::int64_t VantorCachingExpirationDelayInMinutes() const { return VantorCachingExpirationDelayInSecs() / 60; }
    void SetVantorCachingExpirationDelayInMinutes(std::int64_t v) { SetVantorCachingExpirationDelayInSecs(v * 60); }
    std::int64_t VantorCachingExpirationDelayInHours() const { return VantorCachingExpirationDelayInSecs() / 3600; }
    void SetVantorCachingExpirationDelayInHours(std::int64_t v) { SetVantorCachingExpirationDelayInSecs(v * 3600); }
    std::int64_t VantorCachingExpirationDelayInDays() const { return VantorCachingExpirationDelayInSecs() / 86400; }
    void SetVantorCachingExpirationDelayInDays(std::int64_t v) { SetVantorCachingExpirationDelayInSecs(v * 86400); }
    std::int64_t VantorCachingMaximumStorageSpaceInMb() const;
    // 0 to 2047; anything else throws std::out_of_range.
    void SetVantorCachingMaximumStorageSpaceInMb(std::int64_t mb);
    std::int64_t VantorCachingUnusedSpaceInMb() const;
    std::int64_t VantorCachingUsedSpaceInMb() const;
    std::string VantorCachingSpacePath() const;

    // The table in the resource log.
    void Dump(const std::optional<std::string>& sceneName = std::nullopt);
    void DumpWithPattern(const std::string& pattern);

    // Where a fetch reads the resource from. In remote mode the main manifest is read from the
    // package or the hot-update folder: it is what every fetched bundle is checked against.
    std::string FetchPathFor(const Resource& res) const;
    // The hash a fetched bundle must have: bundles from a resource server only; the zero hash
    // (nothing passes) when the main manifest does not know it or is not loaded.
    std::optional<engine::Hash128> RequiredBundleHash(const Resource& res) const;

    IResourceLoader* resLoader() const;
    const std::shared_ptr<BundleResourceLoader>& bundleLoader() const { return bundleLoader_; }
    engine::Ref<AssetAsyncLoader> assetAsyncLoader() const { return assetAsyncLoader_; }
    std::size_t Count() const { return resources_.size(); }

    // An empty registry in Direct mode with no loaders (between tests).
    void ResetForTesting();

private:
    struct Entry {
        std::shared_ptr<Resource> res;
        std::list<std::string>::iterator order;
    };
    void Store(const std::string& realPath, const std::shared_ptr<Resource>& res);
    void Remove(const std::string& realPath);
    std::string TimeText() const;
    void DumpLines(const std::vector<std::shared_ptr<Resource>>& list);

    std::unordered_map<std::string, Entry> resources_;
    std::list<std::string> order_;  // the table's enumeration order: insertion order
    std::unordered_map<const Resource*, std::vector<ResourceListener>> completeHandlers_;
    engine::Ref<AssetAsyncLoader> assetAsyncLoader_;
    std::shared_ptr<BundleResourceLoader> bundleLoader_;
    engine::Ref<engine::Component> directLoader_;  // an IResourceLoader
    ResourceLoadMode resLoadMode_ = ResourceLoadMode::Direct;
    std::vector<std::shared_ptr<Resource>> destroyTmpList_;
    std::set<std::string> mainManifestPaths_;
};

}  // namespace Framework
