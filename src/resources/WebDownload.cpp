/*
 * Turns the bytes of an ended transfer into engine objects on demand. Finish accepts the first
 * result and hands the body to DownloadContent::Assign, which forgets earlier readings; each
 * reading then tries to decode once and returns the same reference afterwards, null after a
 * failure. The readings share decodeError_, so its text is best read right after the reading it
 * concerns.
 */
#include "resources/WebDownload.h"

#include "engine/AssetStore.h"
#include "resources/BundleIntegrity.h"

namespace Framework {

namespace {

// "https://host/ui/bg.png?x" -> "bg".
std::string NameFromUrl(const std::string& url) {
    // The query goes first, since a '/' or '.' inside it would mislead the two searches below.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path = path.substr(slash + 1);
    const auto dot = path.rfind('.');
    // A leading dot is no extension: ".png" stays ".png", while "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot > 0) path = path.substr(0, dot);
    return path;
}

}  // namespace

void DownloadContent::Assign(std::vector<std::uint8_t> bytes) {
    bytes_ = std::move(bytes);
    decodeError_.clear();
    bundleTried_ = textureTried_ = clipTried_ = false;
    bundle_.Reset();
    texture_.Reset();
    clip_.Reset();
}

engine::Ref<engine::AssetBundle> DownloadContent::assetBundle() {
    if (bundleTried_) return bundle_;
    // Set before decoding, so that a failed attempt is not repeated either.
    bundleTried_ = true;
    if (bytes_.empty()) {
        decodeError_ = "no data";
        return bundle_;
    }
    // Checked on the raw bytes before the engine loads them; an empty text from Check means they
    // passed.
    if (requiredHash_) {
        decodeError_ = BundleIntegrity::Check(bytes_, *requiredHash_);
        if (!decodeError_.empty()) return bundle_;
    }
    bundle_ = engine::AssetBundle::LoadFromMemory(bytes_);
    if (!bundle_) decodeError_ = "not a bundle";
    return bundle_;
}

engine::Ref<engine::Texture2D> DownloadContent::texture() {
    if (textureTried_) return texture_;
    textureTried_ = true;
    auto tex = std::make_unique<engine::Texture2D>();
    tex->SetName(name_);
    if (!tex->LoadImage(bytes_, &decodeError_)) return texture_;
    texture_ = engine::AssetStore::Add(std::move(tex));
    return texture_;
}

engine::Ref<engine::AudioClip> DownloadContent::audioClip() {
    if (clipTried_) return clip_;
    clipTried_ = true;
    auto clip = engine::AudioClip::FromWav(name_, bytes_, &decodeError_);
    if (clip) clip_ = engine::AssetStore::Add(std::move(clip));
    return clip_;
}

// url_ is declared before content_, so it already holds the address when the name is cut from it.
WebDownload::WebDownload(std::string url) : url_(std::move(url)), content_(NameFromUrl(url_)) {}

void WebDownload::Finish(std::vector<std::uint8_t> bytes, std::string error) {
    if (done_) return;
    done_ = true;
    error_ = std::move(error);
    content_.Assign(std::move(bytes));
}

engine::Ref<engine::AssetBundle> DownloadHandler::assetBundle() {
    return kind_ == Kind::AssetBundle ? content_.assetBundle() : nullptr;
}

engine::Ref<engine::Texture2D> DownloadHandler::texture() {
    // Another kind yields null without a decode attempt, leaving decodeError() as it was.
    return kind_ == Kind::Texture ? content_.texture() : nullptr;
}

engine::Ref<engine::AudioClip> DownloadHandler::audioClip() {
    return kind_ == Kind::AudioClip ? content_.audioClip() : nullptr;
}

void DownloadHandler::Finish(std::vector<std::uint8_t> bytes) {
    if (done_) return;
    done_ = true;
    content_.Assign(std::move(bytes));
}

}  // namespace Framework
