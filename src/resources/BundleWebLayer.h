// The fetches the bundle loaders make: a plain download of an address, a web request for a bundle
// that may go through the bundle cache (keyed by name and 128-bit hash), and a cache-or-download of
// a bundle. The loaders poll what they start once a frame; the layer completes it on a later
// frame. Tests install a layer of their own; the default one runs over the engine's web requests.
//
// Addresses: "jar:file://<data>!/assets/<rest>" is the package folder (the engine's streaming
// assets folder) + <rest>; "file://" an ordinary file; "http://" and "https://" go to the network.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundleManifest.h"
#include "engine/Type.h"
#include "resources/WebDownload.h"

namespace Framework {

class IBundleWebLayer;

// The bundle cache's key: the bundle's name as the cache knows it and its content hash.
struct BundleCacheKey {
    std::string name;
    engine::Hash128 hash;
};

// A web request for one bundle; its download handler gives the bundle. Held by std::shared_ptr
// (the layer completes it through a weak handle).
class BundleWebRequest : public engine::Typed, public std::enable_shared_from_this<BundleWebRequest> {
    KIV_TYPE(BundleWebRequest, engine::Typed, "Framework.BundleWebRequest")

    BundleWebRequest(std::string url, std::optional<BundleCacheKey> cacheKey, std::uint32_t crc);
    ~BundleWebRequest() override;

    const std::string& url() const { return url_; }
    const std::optional<BundleCacheKey>& cacheKey() const { return cacheKey_; }
    std::uint32_t crc() const { return crc_; }

    // Hands the request to the current layer. A second send does nothing.
    void SendWebRequest();
    // Stops it; it completes as a network error "Request aborted" (at once when not yet done).
    void Abort();
    // Lets go of the transfer (the request is not used any more).
    void Dispose();

    bool isSent() const { return sent_; }
    bool isDone() const { return done_; }
    float downloadProgress() const { return done_ ? 1.0f : progress_; }
    const std::string& error() const { return error_; }
    bool isNetworkError() const { return networkError_; }
    bool isAborted() const { return aborted_; }
    DownloadHandler& downloadHandler() { return handler_; }

    // The layer's side.
    void SetProgress(float progress) { progress_ = progress; }
    void Finish(std::vector<std::uint8_t> bytes, std::string error, bool networkError);
    // Called by Abort and Dispose so that the layer stops the transfer.
    void SetCanceller(std::function<void()> cancel) { cancel_ = std::move(cancel); }

private:
    std::string url_;
    std::optional<BundleCacheKey> cacheKey_;
    std::uint32_t crc_;
    bool sent_ = false, done_ = false, networkError_ = false, aborted_ = false;
    float progress_ = 0;
    std::string error_;
    DownloadHandler handler_{DownloadHandler::Kind::AssetBundle};
    std::function<void()> cancel_;
};

class IBundleWebLayer {
public:
    virtual ~IBundleWebLayer() = default;
    // A plain download of the address, started at once.
    virtual std::shared_ptr<WebDownload> StartDownload(const std::string& url) = 0;
    // Sends a bundle request (through the bundle cache when it has a key).
    virtual void Send(const std::shared_ptr<BundleWebRequest>& request) = 0;
    // The bundle from the cache, or downloaded and cached, by address and version.
    virtual std::shared_ptr<WebDownload> LoadFromCacheOrDownload(const std::string& url, int version, std::uint32_t crc) = 0;

    // The layer the loaders use (the engine-backed one unless set; null restores it).
    static IBundleWebLayer& Current();
    static void SetCurrent(std::shared_ptr<IBundleWebLayer> layer);
};

// The engine-backed layer.
class EngineBundleWebLayer final : public IBundleWebLayer {
public:
    std::shared_ptr<WebDownload> StartDownload(const std::string& url) override;
    void Send(const std::shared_ptr<BundleWebRequest>& request) override;
    std::shared_ptr<WebDownload> LoadFromCacheOrDownload(const std::string& url, int version, std::uint32_t crc) override;

    // The address an engine web request reads for `url`: the package-folder form resolved to a
    // file address; none for an address of any other scheme.
    static std::optional<std::string> TransportUrl(const std::string& url);
};

}  // namespace Framework
