// Fetches the files behind resources in the bundle modes: queues fetches, runs at most
// MAX_CONCUR_COUNT at a time, watches each in frames and retries it, through one of three
// methods: a plain download, a bundle web request (optionally through the bundle cache), or a
// cache-or-download. Bundles fetched from a resource server are used only when their content
// digest matches the main manifest. Main thread only; the fetches are routines on this component.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/Component.h"
#include "resources/BundleWebLayer.h"
#include "resources/Resource.h"

namespace Framework {

class BundleBinaryLoader : public engine::Component {
    KIV_TYPE(BundleBinaryLoader, engine::Component, "Framework.BundleBinaryLoader")

    // Program-wide settings, changed through the registry.
    static inline int MAX_CONCUR_COUNT = 1;
    static inline bool USE_VANTOR_WEB_REQ = false;
    static inline bool USE_VANTOR_WWW_LOADFROMCACHE = false;
    // The number of distinct failing addresses that switches every later fetch to the plain download.
    static constexpr int kSafeModeThreshold = 30;

    int timeoutwaitSendFrameCount = 800;
    int timeouttryloadCount = 5;
    int timeoutwaitSendFrameCountForVantorWebRequest = 500;
    int timeouttryloadCountForVantorWebRequest = 5;

    using LoadedCallback = std::function<void(const std::shared_ptr<Resource>&, bool isSuccess)>;

    // Takes a reference and queues the fetch.
    void RequestAsset(const std::shared_ptr<Resource>& res);
    void LoadNext();
    bool HasIdleLoader() const { return concurCount_ < MAX_CONCUR_COUNT; }
    bool IsInLoading() const { return concurCount_ > 0; }
    void EnableVantorCachingSystem(bool enable) { supportVantorCachingSystem_ = enable; }
    bool supportVantorCachingSystem() const { return supportVantorCachingSystem_; }
    void SetResAssetLoadedCallback(LoadedCallback callback) { onResAssetLoaded_ = std::move(callback); }
    void OnLoadBegin(const std::shared_ptr<Resource>& res);
    void OnLoadDone(const std::shared_ptr<Resource>& res, bool isSuccess);

    // The request for a bundle: through the bundle cache under (name with '.' as '_', hash) when
    // the cache is on and the manifest knows the bundle's hash.
    std::shared_ptr<BundleWebRequest> getVantorWebRequest(const std::string& resPath, const std::string& fullPath);
    // Counts a distinct failing address; the 30th switches to safe mode.
    void settimeoutorerrorAssetDic(const std::string& fullPath);
    std::size_t FailedAddressCount() const { return timeoutorerrorAssetDic_.size(); }

    void LogLoadEvent(const Resource& res, const std::string& eventName) const;
    void LogLoadErrorEvent(const Resource& res, const std::string& eventName) const;

    int concurCount() const { return concurCount_; }
    std::size_t QueuedCount() const { return waitLoadQueue_.size(); }

    // Back to the default statics (between tests).
    static void ResetStatics();

private:
    friend class BundleFetchRoutine;

    std::deque<std::shared_ptr<Resource>> waitLoadQueue_;
    int concurCount_ = 0;
    bool supportVantorCachingSystem_ = false;
    LoadedCallback onResAssetLoaded_;
    std::set<std::string> timeoutorerrorAssetDic_;
};

}  // namespace Framework
