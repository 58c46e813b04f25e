/*
 * Answers asset requests at once when the resource load mode or an asset already on the resource
 * allows it, and queues the rest. Each queued request keeps its resource referenced and takes a
 * loading slot when it starts. Its completion runs the callback, gives the reference back, frees
 * the slot and starts the next one, so the queue drains by itself in order of arrival.
 */
#include "resources/AssetAsyncLoader.h"

#include "core/CLogger.h"
#include "resources/ResourceCache.h"

namespace Framework {

namespace {

bool InDirectMode() { return ResourceCache::Instance().resLoadMode() == ResourceLoadMode::Direct; }

}  // namespace

AssetAsyncLoaderInfo::AssetAsyncLoaderInfo(std::shared_ptr<Resource> r, bool preload, ResourceCallback rc, AssetCallback ac,
                                           std::optional<std::string> name, const engine::TypeInfo* type)
    : res(std::move(r)),
      resourceCallback(std::move(rc)),
      assetCallback(std::move(ac)),
      assetName(std::move(name)),
      assetType(type),
      isPreload(preload) {
    // Paired with the Release in Clear; no destructor does it, so a request dropped without Clear
    // would keep its reference.
    if (res) res->Retain();
}

void AssetAsyncLoaderInfo::Clear() {
    if (res) res->Release();
    // Emptying res makes a second Clear harmless: the reference is given back only once.
    res.reset();
    resourceCallback = nullptr;
    assetCallback = nullptr;
    assetName.reset();
    assetType = nullptr;
    isPreload = false;
}

void AssetAsyncLoader::PreloadResAssetBundleAsset(const std::shared_ptr<Resource>& res, ResourceCallback callback) {
    if (!InDirectMode() && res && !res->AssetObject() && !res->DirectObject()) {
        queue_.push_back(std::make_shared<AssetAsyncLoaderInfo>(res, true, std::move(callback), nullptr, std::nullopt, nullptr));
        StartAsyncLoaderAsset();
        return;
    }
    // Reached with a null resource as well, which is passed on to the callback.
    if (callback) callback(res);
}

void AssetAsyncLoader::GetAssetAsync(const std::shared_ptr<Resource>& res, AssetCallback callback,
                                     std::optional<std::string> assetName, const engine::TypeInfo* assetType) {
    if (!res) {
        if (callback) callback(res, nullptr);
        return;
    }
    if (InDirectMode()) {
        // Here the name and type take part in the lookup, unlike in the two stored-asset answers
        // below.
        if (callback) callback(res, res->GetAsset(assetName, assetType));
        return;
    }
    if (auto asset = res->AssetObject()) {
        if (callback) callback(res, asset);
        return;
    }
    if (auto direct = res->DirectObject()) {
        if (callback) callback(res, direct);
        return;
    }
    queue_.push_back(std::make_shared<AssetAsyncLoaderInfo>(res, false, nullptr, std::move(callback), std::move(assetName),
                                                            assetType));
    StartAsyncLoaderAsset();
}

void AssetAsyncLoader::StartAsyncLoaderAsset() {
    // Called after each enqueue and each completion. With a limit of 1 and three requests, the
    // first starts and the others wait for one completion each; raising the limit does not start
    // anything by itself.
    if (loadingCount_ >= MaxLoadingCount || queue_.empty()) return;
    auto info = queue_.front();
    queue_.pop_front();
    // The slot is taken before the routine starts, so a routine that reports back at once finds
    // the count already right.
    ++loadingCount_;
    engine::Ref<AssetAsyncLoader> self(this);
    if (info->isPreload) {
        StartRoutine(info->res->PreloadAssetBundleAsset([self, info](const std::shared_ptr<Resource>&) {
            // The handle is tested because the routine may report after this component is gone.
            if (self) self->OnAsyncLoaderAssetSuccess(info, nullptr);
        }));
    } else {
        StartRoutine(info->res->GetAssetAsync(info->assetName, info->assetType, [self, info](engine::Ref<engine::Object> asset) {
            if (self) self->OnAsyncLoaderAssetSuccess(info, asset);
        }));
    }
}

void AssetAsyncLoader::OnAsyncLoaderAssetSuccess(const std::shared_ptr<AssetAsyncLoaderInfo>& info,
                                                 engine::Ref<engine::Object> asset) {
    // A throwing callback must not hold the slot for ever: every later request would wait on it.
    try {
        if (info->isPreload) {
            if (info->resourceCallback) info->resourceCallback(info->res);
        } else if (info->assetCallback) {
            info->assetCallback(info->res, asset);
        }
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("AssetAsyncLoader callback error: ") + e.what());
    }
    // Only now, since the callback needs the resource and the reference that keeps it in use.
    info->Clear();
    // Must precede the next start, which at a limit of 1 would otherwise see a full loader and
    // return.
    --loadingCount_;
    StartAsyncLoaderAsset();
}

void AssetAsyncLoader::Clear() {
    // The queue is emptied before any reference is given back. Requests already running are not in
    // it: they keep their slots and still call back.
    auto waiting = std::move(queue_);
    queue_.clear();
    for (auto& info : waiting) info->Clear();
}

}  // namespace Framework
