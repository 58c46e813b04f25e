/*
 * Starts bundle transfers and hands their bytes or error to a WebDownload or BundleWebRequest.
 * SendWebRequest passes itself to the current layer, and the layer calls Finish when the bytes
 * arrive, either from the bundle cache or from an engine web request. Completion callbacks hold
 * the receiving object weakly, so a caller may drop it while the transfer runs and a downloaded
 * bundle can still reach the cache. Addresses are translated by TransportUrl before they reach the
 * engine.
 */
#include "resources/BundleWebLayer.h"

#include <array>
#include <cctype>
#include <mutex>

#include "engine/Application.h"
#include "engine/ServiceLoop.h"
#include "engine/WebRequest.h"
#include "resources/BundleCache.h"
#include "resources/BundleIntegrity.h"

namespace Framework {

namespace {

// Guards the g_layer pointer, not the calls made on the layer.
std::mutex g_layerMutex;
std::shared_ptr<IBundleWebLayer> g_layer;

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast is needed because std::tolower is undefined for negative char values other than
        // EOF.
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

std::vector<std::uint8_t> BytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// What an engine request ended with, as the loaders read it.
std::string ErrorOf(const engine::WebRequest& r) {
    if (r.result() == engine::WebRequest::Result::Success) return {};
    // Callers take an empty error as success, so a failure without text is given one.
    return r.error().empty() ? std::string("Request failed") : r.error();
}

}  // namespace

BundleWebRequest::BundleWebRequest(std::string url, std::optional<BundleCacheKey> cacheKey, std::uint32_t crc)
    : url_(std::move(url)), cacheKey_(std::move(cacheKey)), crc_(crc) {}

BundleWebRequest::~BundleWebRequest() = default;

void BundleWebRequest::SendWebRequest() {
    if (sent_) return;
    // Set before the hand-over because the layer can finish the request inside Send, as it does
    // for an unsupported address. shared_from_this requires that a std::shared_ptr already owns
    // the request.
    sent_ = true;
    IBundleWebLayer::Current().Send(shared_from_this());
}

void BundleWebRequest::Abort() {
    aborted_ = true;
    if (cancel_) cancel_();
    cancel_ = nullptr;
    // If cancelling has already finished the request, that outcome stands.
    if (!done_) Finish({}, "Request aborted", true);
}

void BundleWebRequest::Dispose() {
    if (!done_ && cancel_) cancel_();
    cancel_ = nullptr;
}

void BundleWebRequest::Finish(std::vector<std::uint8_t> bytes, std::string error, bool networkError) {
    // The first outcome wins, so a transfer that completes after an abort cannot replace the error
    // or the bytes.
    if (done_) return;
    done_ = true;
    error_ = std::move(error);
    networkError_ = networkError;
    handler_.Finish(std::move(bytes));
}

IBundleWebLayer& IBundleWebLayer::Current() {
    std::lock_guard lock(g_layerMutex);
    // Created on first use, and again after SetCurrent(nullptr). The returned reference does not
    // own the layer, so it should not be kept across a SetCurrent call.
    if (!g_layer) g_layer = std::make_shared<EngineBundleWebLayer>();
    return *g_layer;
}

void IBundleWebLayer::SetCurrent(std::shared_ptr<IBundleWebLayer> layer) {
    std::lock_guard lock(g_layerMutex);
    g_layer = std::move(layer);
}

std::optional<std::string> EngineBundleWebLayer::TransportUrl(const std::string& url) {
    if (StartsWithNoCase(url, "jar:file://")) {
        static constexpr std::string_view kMarker = "!/assets/";
        const auto at = url.find(kMarker);
        if (at == std::string::npos) return std::nullopt;
        // The part before the marker is dropped. An address ending in "!/assets/ui/a.ab" leaves
        // "ui/a.ab", which is appended to the streaming assets folder.
        return "file://" + engine::Application::streamingAssetsPath() + "/" + url.substr(at + kMarker.size());
    }
    if (StartsWithNoCase(url, "file://") || StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        return url;
    }
    return std::nullopt;
}

namespace {

// A download of `url` over an engine web request; when the request completes, `done(request,
// download)` finishes it (the download may be gone by then). An address of a scheme the engine
// cannot read fails at once.
template <class Done>
std::shared_ptr<WebDownload> Fetch(const std::string& url, Done done) {
    auto download = std::make_shared<WebDownload>(url);
    const auto transport = EngineBundleWebLayer::TransportUrl(url);
    if (!transport) {
        download->Finish({}, "Unsupported address: " + url);
        return download;
    }
    auto request = engine::WebRequest::Get(*transport);
    // The download is given the request below, so a strong handle in the request's callback could
    // make the two keep each other alive.
    std::weak_ptr<WebDownload> weak = download;
    request->OnCompleted([weak, done = std::move(done)](engine::WebRequest& r) { done(r, weak); });
    request->SendWebRequest();
    download->KeepTransport(request);
    return download;
}

}  // namespace

std::shared_ptr<WebDownload> EngineBundleWebLayer::StartDownload(const std::string& url) {
    return Fetch(url, [](engine::WebRequest& r, const std::weak_ptr<WebDownload>& weak) {
        if (auto d = weak.lock()) d->Finish(BytesOf(r.data()), ErrorOf(r));
    });
}

void EngineBundleWebLayer::Send(const std::shared_ptr<BundleWebRequest>& request) {
    const auto key = request->cacheKey();
    const auto transport = TransportUrl(request->url());
    if (!transport) {
        request->Finish({}, "Unsupported address: " + request->url(), true);
        return;
    }
    std::weak_ptr<BundleWebRequest> weak = request;
    if (key) {
        // The key's hash is part of the lookup, so a bundle whose content hash has changed misses
        // the cache and is downloaded.
        if (auto cached = BundleCache::Instance().Find(key->name, key->hash)) {
            // Answered on the next service step, as a download would be.
            engine::ServiceLoop::Post([weak, bytes = std::move(*cached)]() mutable {
                if (auto r = weak.lock()) r->Finish(std::move(bytes), "", false);
            });
            return;
        }
    }
    auto web = engine::WebRequest::Get(*transport);
    web->OnCompleted([weak, key](engine::WebRequest& r) {
        std::string error = ErrorOf(r);
        std::vector<std::uint8_t> bytes = BytesOf(r.data());
        // Only the genuine file of that version goes into the cache.
        if (error.empty() && key && BundleIntegrity::Check(bytes, key->hash).empty()) {
            BundleCache::Instance().Store(key->name, key->hash, bytes);
        }
        if (auto target = weak.lock()) {
            // Only a connection error sets the network flag. Any other failure is visible through
            // the error text alone.
            target->Finish(std::move(bytes), std::move(error), r.result() == engine::WebRequest::Result::ConnectionError);
        }
    });
    web->SendWebRequest();
    // The request keeps its transfer until it is disposed or aborted.
    request->SetCanceller([web] { web->Abort(); });
}

std::shared_ptr<WebDownload> EngineBundleWebLayer::LoadFromCacheOrDownload(const std::string& url, int version,
                                                                           std::uint32_t /*crc*/) {
    std::array<std::uint8_t, 16> bytes{};
    // Writes the version into the first four bytes, lowest byte first, and leaves the other twelve
    // zero. Version 258 gives 2, 1, 0, 0; a negative version is first converted to its unsigned
    // 32-bit form.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(version) >> (8 * i));
    const engine::Hash128 versionKey(bytes);
    if (auto cached = BundleCache::Instance().Find(url, versionKey)) {
        auto download = std::make_shared<WebDownload>(url);
        std::weak_ptr<WebDownload> weak = download;
        engine::ServiceLoop::Post([weak, bytes = std::move(*cached)]() mutable {
            if (auto d = weak.lock()) d->Finish(std::move(bytes), "");
        });
        return download;
    }
    return Fetch(url, [url, versionKey](engine::WebRequest& r, const std::weak_ptr<WebDownload>& weak) {
        std::string error = ErrorOf(r);
        std::vector<std::uint8_t> body = BytesOf(r.data());
        // The key comes from a version number and not from the contents, so there is no digest to
        // compare; a successful transfer is enough to store the body.
        if (error.empty()) BundleCache::Instance().Store(url, versionKey, body);
        if (auto d = weak.lock()) d->Finish(std::move(body), std::move(error));
    });
}

}  // namespace Framework
