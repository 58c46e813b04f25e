// The registry's loader in the bundle modes. Non-bundle resources finish as soon as their fetch
// ends; bundles finish strictly in request order, whatever order their fetches end in, so a
// bundle is never reported before the bundles requested ahead of it (its dependencies among
// them). A bundle marked for preloading is reported once its single asset has been loaded.
#pragma once

#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "resources/AssetAsyncLoader.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/IResourceLoader.h"

namespace Framework {

class BundleResourceLoader : public IResourceLoader, public std::enable_shared_from_this<BundleResourceLoader> {
public:
    // Adds the fetching component to `hangGO`.
    static std::shared_ptr<BundleResourceLoader> Create(engine::SceneObject& hangGO, engine::Ref<AssetAsyncLoader> preloader,
                                                        bool supportVantorCachingSystem);

    void LoadResource(const std::shared_ptr<Resource>& res) override;
    bool IsLoading(const std::shared_ptr<Resource>& res) const override;
    void RemoveResource(const std::shared_ptr<Resource>& res) override;
    bool IsInLoading() const override;

    void EnableVantorCachingSystem(bool enable);
    void SetAssetAsynPreloaderMaxLoadingCount(int count);

    void OnResourceBinaryLoaded(const std::shared_ptr<Resource>& res, bool isSuccess);
    void SetNewLoadingBundle();
    void OnPreloadAsset(const std::shared_ptr<Resource>& res);

    engine::Ref<BundleBinaryLoader> binaryLoader() const { return binaryLoader_; }
    engine::Ref<AssetAsyncLoader> assetAsynPreloader() const { return preloader_; }
    const std::shared_ptr<Resource>& loadingBundleRes() const { return loadingBundleRes_; }

private:
    BundleResourceLoader() = default;
    void Report(const std::shared_ptr<Resource>& res, bool isSuccess);
    bool InWaitQueue(const Resource* res) const;

    std::shared_ptr<Resource> loadingBundleRes_;
    std::list<std::shared_ptr<Resource>> waitLoadBundleQueue_;
    std::unordered_set<const Resource*> loadingNonBundleDict_;
    std::unordered_map<const Resource*, bool> loadedBundleResDict_;
    engine::Ref<BundleBinaryLoader> binaryLoader_;
    engine::Ref<AssetAsyncLoader> preloader_;
};

}  // namespace Framework
