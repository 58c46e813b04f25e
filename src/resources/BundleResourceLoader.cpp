/*
 * Keeps one bundle current in loadingBundleRes_ and the rest in a first-in first-out queue, while
 * fetches for all of them may run together. LoadResource retains and queues a bundle, then asks
 * the binary loader to fetch it. A fetch that ends before its bundle's turn leaves its outcome in
 * loadedBundleResDict_, and SetNewLoadingBundle picks it up when the turn comes. Report closes a
 * request: it releases the resource and tells the ResourceCache.
 */
#include "resources/BundleResourceLoader.h"

#include <algorithm>

#include "resources/ResourceCache.h"

namespace Framework {

std::shared_ptr<BundleResourceLoader> BundleResourceLoader::Create(engine::SceneObject& hangGO,
                                                                   engine::Ref<AssetAsyncLoader> preloader,
                                                                   bool supportVantorCachingSystem) {
    std::shared_ptr<BundleResourceLoader> loader(new BundleResourceLoader());
    loader->preloader_ = std::move(preloader);
    loader->binaryLoader_ = engine::Ref<BundleBinaryLoader>(hangGO.AddComponent<BundleBinaryLoader>());
    if (loader->binaryLoader_) {
        loader->binaryLoader_->EnableVantorCachingSystem(supportVantorCachingSystem);
        // The fetching component stores this callback, so a weak handle keeps it from extending
        // the loader's life; results that arrive after the loader is gone are dropped.
        std::weak_ptr<BundleResourceLoader> weak = loader;
        loader->binaryLoader_->SetResAssetLoadedCallback([weak](const std::shared_ptr<Resource>& res, bool ok) {
            if (auto self = weak.lock()) self->OnResourceBinaryLoaded(res, ok);
        });
    }
    return loader;
}

bool BundleResourceLoader::InWaitQueue(const Resource* res) const {
    return std::any_of(waitLoadBundleQueue_.begin(), waitLoadBundleQueue_.end(),
                       [res](const std::shared_ptr<Resource>& r) { return r.get() == res; });
}

void BundleResourceLoader::LoadResource(const std::shared_ptr<Resource>& res) {
    if (!res) return;
    if (res->ResType() != ResourceType::ASSET_BUNDLE) {
        if (loadingNonBundleDict_.count(res.get()) != 0) return;
        // This reference is given back by Release in Report, so an accepted request must be
        // retained once, after the duplicate test.
        res->Retain();
        loadingNonBundleDict_.insert(res.get());
        if (binaryLoader_) binaryLoader_->RequestAsset(res);
        return;
    }
    if (loadingBundleRes_ == res || InWaitQueue(res.get())) return;
    res->Retain();
    // The bundle is queued before its fetch is requested. If the fetch reported back at once, the
    // result would be parked and the SetNewLoadingBundle call below would find it.
    waitLoadBundleQueue_.push_back(res);
    if (binaryLoader_) binaryLoader_->RequestAsset(res);
    SetNewLoadingBundle();
}

bool BundleResourceLoader::IsLoading(const std::shared_ptr<Resource>& res) const {
    if (!res) return false;
    if (res->ResType() != ResourceType::ASSET_BUNDLE) return loadingNonBundleDict_.count(res.get()) != 0;
    return loadingBundleRes_ == res || InWaitQueue(res.get());
}

// A resource once accepted always runs to its end.
void BundleResourceLoader::RemoveResource(const std::shared_ptr<Resource>&) {}

bool BundleResourceLoader::IsInLoading() const {
    return (binaryLoader_ && binaryLoader_->IsInLoading()) || (preloader_ && preloader_->IsInLoading());
}

void BundleResourceLoader::EnableVantorCachingSystem(bool enable) {
    if (binaryLoader_) binaryLoader_->EnableVantorCachingSystem(enable);
}

void BundleResourceLoader::SetAssetAsynPreloaderMaxLoadingCount(int count) {
    if (preloader_) preloader_->MaxLoadingCount = count;
}

void BundleResourceLoader::Report(const std::shared_ptr<Resource>& res, bool isSuccess) {
    res->SetIsDone(true);
    res->Release();
    ResourceCache::Instance().OnResourceDone(res, isSuccess);
}

// Takes bundles off the queue until one still has to wait for its fetch or its preload. With A
// current and B and C queued, if C and then B end first, both are parked; when A ends, this loop
// reports B and then C in one call.
void BundleResourceLoader::SetNewLoadingBundle() {
    // This also stops nested calls: a listener that requests a bundle during Report only adds to
    // the queue.
    if (loadingBundleRes_) return;
    while (!waitLoadBundleQueue_.empty()) {
        auto res = waitLoadBundleQueue_.front();
        waitLoadBundleQueue_.pop_front();
        loadingBundleRes_ = res;
        const auto parked = loadedBundleResDict_.find(res.get());
        if (parked == loadedBundleResDict_.end()) return;  // its fetch reports later
        const bool ok = parked->second;
        // The key is a raw pointer, so the entry is removed while `res` still keeps the resource
        // alive.
        loadedBundleResDict_.erase(parked);
        if (ok && res->NeedPreLoad() && preloader_) {
            std::weak_ptr<BundleResourceLoader> weak = weak_from_this();
            preloader_->PreloadResAssetBundleAsset(res, [weak](const std::shared_ptr<Resource>& r) {
                if (auto self = weak.lock()) self->OnPreloadAsset(r);
            });
            // loadingBundleRes_ stays set, which holds back the queue until OnPreloadAsset.
            return;
        }
        // Still current while its listeners run: a bundle they request queues behind and is
        // reported after them.
        Report(res, ok);
        loadingBundleRes_.reset();
    }
}

void BundleResourceLoader::OnResourceBinaryLoaded(const std::shared_ptr<Resource>& res, bool isSuccess) {
    if (res->ResType() != ResourceType::ASSET_BUNDLE) {
        // Erased before reporting, so that a listener may request the same resource again.
        loadingNonBundleDict_.erase(res.get());
        Report(res, isSuccess);
        return;
    }
    if (loadingBundleRes_ != res) {
        loadedBundleResDict_[res.get()] = isSuccess;
        return;
    }
    if (isSuccess && res->NeedPreLoad() && preloader_) {
        std::weak_ptr<BundleResourceLoader> weak = weak_from_this();
        preloader_->PreloadResAssetBundleAsset(res, [weak](const std::shared_ptr<Resource>& r) {
            if (auto self = weak.lock()) self->OnPreloadAsset(r);
        });
        return;
    }
    Report(res, isSuccess);
    loadingBundleRes_.reset();
    SetNewLoadingBundle();
}

void BundleResourceLoader::OnPreloadAsset(const std::shared_ptr<Resource>& res) {
    // A preloaded bundle is always reported as successful.
    Report(res, true);
    // The turn is given up only if it belongs to this bundle.
    if (loadingBundleRes_ == res) loadingBundleRes_.reset();
    SetNewLoadingBundle();
}

}  // namespace Framework
