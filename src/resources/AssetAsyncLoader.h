// Queues asynchronous asset loads out of loaded bundles and runs at most MaxLoadingCount of them
// at a time: the preload of a bundle's single asset before the bundle is reported, and the load
// of a named or main asset of a finished resource. The asset work is done by the resource's own
// routines, run on this component; this loader queues, limits, holds references and passes the
// results on. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "resources/Resource.h"

namespace Framework {

// One request; it holds one reference on its resource from creation until Clear().
class AssetAsyncLoaderInfo {
public:
    using ResourceCallback = std::function<void(const std::shared_ptr<Resource>&)>;
    using AssetCallback = std::function<void(const std::shared_ptr<Resource>&, engine::Ref<engine::Object>)>;

    AssetAsyncLoaderInfo(std::shared_ptr<Resource> res, bool isPreload, ResourceCallback resourceCallback,
                         AssetCallback assetCallback, std::optional<std::string> assetName,
                         const engine::TypeInfo* assetType);
    AssetAsyncLoaderInfo(const AssetAsyncLoaderInfo&) = delete;
    AssetAsyncLoaderInfo& operator=(const AssetAsyncLoaderInfo&) = delete;

    // Gives the reference back and empties the request.
    void Clear();

    std::shared_ptr<Resource> res;
    ResourceCallback resourceCallback;
    AssetCallback assetCallback;
    std::optional<std::string> assetName;
    const engine::TypeInfo* assetType = nullptr;
    bool isPreload = false;
};

class AssetAsyncLoader : public engine::Component {
    KIV_TYPE(AssetAsyncLoader, engine::Component, "Framework.AssetAsyncLoader")

    using ResourceCallback = AssetAsyncLoaderInfo::ResourceCallback;
    using AssetCallback = AssetAsyncLoaderInfo::AssetCallback;

    int MaxLoadingCount = 1;

    // Bundle modes: queues a preload unless the resource already holds an asset (then the
    // callback runs at once). Direct mode: the callback runs at once.
    void PreloadResAssetBundleAsset(const std::shared_ptr<Resource>& res, ResourceCallback callback);
    // Direct mode: answers at once with GetAsset. Bundle modes: an asset already stored on the
    // resource answers at once, whatever name was asked; otherwise the request is queued.
    void GetAssetAsync(const std::shared_ptr<Resource>& res, AssetCallback callback,
                       std::optional<std::string> assetName = std::nullopt, const engine::TypeInfo* assetType = nullptr);
    // Starts the next queued request when below the limit (one per call).
    void StartAsyncLoaderAsset();
    void OnAsyncLoaderAssetSuccess(const std::shared_ptr<AssetAsyncLoaderInfo>& info, engine::Ref<engine::Object> asset);
    // Drops every waiting request (references given back, callbacks never called).
    void Clear();

    int MAX_LOADING_COUNT() const { return MaxLoadingCount; }
    void SetMAX_LOADING_COUNT(int count) { MaxLoadingCount = count; }
    bool IsInLoading() const { return loadingCount_ > 0; }
    int loadingCount() const { return loadingCount_; }
    std::size_t QueuedCount() const { return queue_.size(); }

private:
    std::deque<std::shared_ptr<AssetAsyncLoaderInfo>> queue_;
    int loadingCount_ = 0;
};

}  // namespace Framework
