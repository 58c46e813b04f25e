// The activity module's loaders that fill the asset pool. AssetLoader fetches through web requests
// (remote URLs and "file://" cache URLs alike) and parses the answer by asset type; every 60 s of
// real time it runs the pool's unforced sweep. BundleLoader opens cached bundles straight from
// their files and serves script, template and raw bundles only. A script bundle listed with a
// digest runs only when its bytes give that digest; otherwise its cached file is deleted and the
// URL fails. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "activity/AbstractLoader.h"

namespace com::quorrel::tessaly {

// How a URL of the pool's loaders is parsed; a script bundle's listed digest, when it has one.
struct LoadConfig {
    AssetConfig config;
    std::string md5;
};

// The URL → config bookkeeping that both pool loaders keep.
class AssetConfigDict {
public:
    void Set(const std::string& url, LoadConfig config) { _dict[AbstractLoader::GetOriginalUrl(url)] = std::move(config); }
    const LoadConfig* Find(const std::string& url) const;
    void Clear() { _dict.clear(); }
    // Records the config, then queues the URL on the loader with a single attempt.
    void LoadAsset(AbstractLoader& loader, const std::string& url, AssetConfig config, SingleTask::Callback callback);
    // Script bundles, one attempt each; `digests` (when not empty) holds each URL's listed digest.
    void LoadLuaAssetList(AbstractLoader& loader, const std::vector<std::string>& urlList,
                          const std::vector<std::string>& digests, BatchTask::Callback callback);

private:
    std::map<std::string, LoadConfig> _dict;
};

class AssetLoader : public AbstractLoader {
    KIV_TYPE(AssetLoader, AbstractLoader, "com.quorrel.tessaly.AssetLoader")
public:
    static constexpr int DELETE_ZERO_REFERENCE_INTERVAL = 60;

    void Initialize() override;
    void LoadAsset(const std::string& url, AssetConfig config, SingleTask::Callback callback);
    // Script bundles, one attempt each; `digests` (when not empty) holds each URL's listed digest.
    void LoadLuaAssetList(const std::vector<std::string>& urlList, const std::vector<std::string>& digests,
                          BatchTask::Callback callback);
    void Clear() override;
    void Update() override;

protected:
    std::shared_ptr<engine::AssetBundleRequest> GetAssetBundleRequest(const std::string& url,
                                                                      engine::WebRequest& request) override;
    bool HandleLoadedContent(const std::string& url, engine::WebRequest& request,
                             engine::AssetBundleRequest* bundleRequest) override;
    void HandleError(const std::string& url) override;

private:
    float _lastDeleteTime = 0;
    AssetConfigDict _assetConfigDict;
    // The bundle of the answer being handled, between its bundle request and its parse.
    std::string _bundleUrl;
    engine::Ref<engine::AssetBundle> _bundle;
    bool _digestFailed = false;
};

class BundleLoader : public AbstractLoader {
    KIV_TYPE(BundleLoader, AbstractLoader, "com.quorrel.tessaly.BundleLoader")
public:
    void LoadAsset(const std::string& url, AssetConfig config, SingleTask::Callback callback);
    void LoadLuaAssetList(const std::vector<std::string>& urlList, const std::vector<std::string>& digests,
                          BatchTask::Callback callback);
    void Clear() override;

protected:
    std::unique_ptr<engine::Routine> DaemonLoad() override;
    void HandleError(const std::string& url) override;

private:
    AssetConfigDict _assetConfigDict;
};

}  // namespace com::quorrel::tessaly
