// What a fetch of a resource file delivers, and the two shapes a fetch takes: a plain download
// (WebDownload: every reading of the body is offered) and a web request's download handler
// (DownloadHandler: one kind of reading, chosen when the request is built).
//
// Readings decode on first use and keep their result. Decoded engine objects belong to the asset
// store; whoever takes one (a Resource) destroys it when done. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Type.h"

namespace Framework {

// A fetched body and its decoded readings.
class DownloadContent {
public:
    // `name` names decoded textures and clips (the file name without extension).
    explicit DownloadContent(std::string name = {}) : name_(std::move(name)) {}

    // The body; earlier readings are dropped (not destroyed: whoever took them owns them).
    void Assign(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
    // None when the body is no bundle, no image or no audio file (decodeError() says why).
    engine::Ref<engine::AssetBundle> assetBundle();
    engine::Ref<engine::Texture2D> texture();
    engine::Ref<engine::AudioClip> audioClip();

    // A bundle is taken only when its content digest equals `hash` (fetches from a server).
    void RequireBundleHash(engine::Hash128 hash) { requiredHash_ = hash; }
    const std::string& decodeError() const { return decodeError_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string name_;
    std::optional<engine::Hash128> requiredHash_;
    std::string decodeError_;
    bool bundleTried_ = false, textureTried_ = false, clipTried_ = false;
    engine::Ref<engine::AssetBundle> bundle_;
    engine::Ref<engine::Texture2D> texture_;
    engine::Ref<engine::AudioClip> clip_;
};

// A plain download of one address.
class WebDownload : public engine::Typed {
    KIV_TYPE(WebDownload, engine::Typed, "Framework.WebDownload")

    explicit WebDownload(std::string url);

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    // Empty while running and on success.
    const std::string& error() const { return error_; }

    const std::vector<std::uint8_t>& bytes() const { return content_.bytes(); }
    std::string text() const { return content_.text(); }
    engine::Ref<engine::AssetBundle> assetBundle() { return content_.assetBundle(); }
    engine::Ref<engine::Texture2D> texture() { return content_.texture(); }
    engine::Ref<engine::AudioClip> audioClip() { return content_.audioClip(); }
    DownloadContent& content() { return content_; }

    // Lets go of the transfer behind the download (it is not used any more).
    void Dispose() { transport_.reset(); }

    // The transport's side.
    void SetProgress(float progress) { progress_ = progress; }
    void Finish(std::vector<std::uint8_t> bytes, std::string error);
    void KeepTransport(std::shared_ptr<void> transport) { transport_ = std::move(transport); }

private:
    std::shared_ptr<void> transport_;
    std::string url_;
    bool done_ = false;
    float progress_ = 0;
    std::string error_;
    DownloadContent content_;
};

// A web request's download handler: its kind fixes the one reading it offers.
class DownloadHandler : public engine::Typed {
    KIV_TYPE(DownloadHandler, engine::Typed, "Framework.DownloadHandler")

    enum class Kind { Buffer, AssetBundle, Texture, AudioClip };

    explicit DownloadHandler(Kind kind, std::string name = {}) : kind_(kind), content_(std::move(name)) {}

    Kind kind() const { return kind_; }
    bool isDone() const { return done_; }
    // Buffer handlers.
    const std::vector<std::uint8_t>& data() const { return content_.bytes(); }
    std::string text() const { return content_.text(); }
    // None unless the handler is of that kind and the body decodes.
    engine::Ref<engine::AssetBundle> assetBundle();
    engine::Ref<engine::Texture2D> texture();
    engine::Ref<engine::AudioClip> audioClip();
    DownloadContent& content() { return content_; }

    // The transport's side.
    void Finish(std::vector<std::uint8_t> bytes);

private:
    Kind kind_;
    bool done_ = false;
    DownloadContent content_;
};

}  // namespace Framework
