/*
 * Carries a loaded payload from its loader to its users: a setter stores it, the getters answer
 * once the resource is done without an error, and Destroy gives it up. For bundles, assets are
 * looked up by name, either at once in GetAsset or over several steps by the two routines. The
 * routines share asyncRequest_, which keeps them to one asynchronous request per resource at a
 * time, and assetObject_, which caches the asset of a one-asset bundle. How many other bundles
 * depend on this one decides whether that asset is cached and the file data released.
 */
#include "resources/Resource.h"

#include "engine/TextAsset.h"
#include "resources/AssetBundleDependency.h"
#include "resources/FileUtils.h"
#include "core/CLogger.h"
#include "resources/ResourceCache.h"
#include "resources/WebDownload.h"

namespace Framework {

namespace {

// A null asset counts as no clip, so callers may pass a failed load.
bool IsAudioClip(const engine::Ref<engine::Object>& asset) {
    return asset && asset->GetType().IsA(engine::AudioClip::StaticType());
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

// make_shared needs a public constructor; the private Token keeps outside code from calling it, so
// each resource starts under a shared_ptr, as shared_from_this requires.
std::shared_ptr<Resource> Resource::New() { return std::make_shared<Resource>(Token{}); }

bool Resource::InDirectMode() const { return ResourceCache::Instance().resLoadMode() == ResourceLoadMode::Direct; }

// Only moves the payload across. The resource still answers nothing until the loader also sets
// isDone_, because the getters test IsSuccess first.
void Resource::SetWWWAsset(WebDownload& download) {
    switch (resType_) {
        case ResourceType::ASSET_BUNDLE:
            SetAssetBundle(download.assetBundle());
            break;
        case ResourceType::BYTES:
            SetBytes(download.bytes());
            break;
        case ResourceType::TEXT:
            SetText(download.text());
            break;
        case ResourceType::TEXTURE:
            SetTexture(download.texture());
            break;
        case ResourceType::AUDIO_CLIP:
            SetAudioClip(download.audioClip());
            break;
        default:
            break;
    }
}

// A handler of the wrong kind breaks out of the switch to the error line below; an unknown
// resource type returns false without logging.
bool Resource::SetWWWAsset(DownloadHandler& handler) {
    using Kind = DownloadHandler::Kind;
    switch (resType_) {
        case ResourceType::ASSET_BUNDLE:
            if (handler.kind() != Kind::AssetBundle) break;
            SetAssetBundle(handler.assetBundle());
            return true;
        case ResourceType::BYTES:
            if (handler.kind() != Kind::Buffer) break;
            SetBytes(handler.data());
            return true;
        case ResourceType::TEXT:
            if (handler.kind() != Kind::Buffer) break;
            SetText(handler.text());
            return true;
        case ResourceType::TEXTURE:
            if (handler.kind() != Kind::Texture) break;
            SetTexture(handler.texture());
            return true;
        case ResourceType::AUDIO_CLIP:
            if (handler.kind() != Kind::AudioClip) break;
            SetAudioClip(handler.audioClip());
            return true;
        default:
            return false;
    }
    CLogger::LogError("Resource [" + realPath_ + "]: the download handler does not fit resource type " +
                     std::to_string(resType_));
    return false;
}

// Tests whether a string was stored, not its length, so an empty text file yields an empty string
// rather than none.
std::optional<std::string> Resource::GetText() const {
    if (resType_ != ResourceType::TEXT || !IsSuccess()) return std::nullopt;
    if (assetString_) return assetString_;
    if (auto text = directObject_.As<engine::TextAsset>()) return text->GetText();
    return std::nullopt;
}

// The pointer leads into this resource or its text asset, without a copy; Destroy ends its
// validity.
const std::vector<std::uint8_t>* Resource::GetBytes() const {
    if (resType_ != ResourceType::BYTES || !IsSuccess()) return nullptr;
    if (assetBytes_) return &*assetBytes_;
    if (auto text = directObject_.As<engine::TextAsset>()) return &text->GetBytes();
    return nullptr;
}

// A bundle of exactly one asset keeps that asset on the resource, unless more than one other
// bundle depends on it (then every access loads it again); when no bundle depends on it, its
// file data goes too, except for audio clips, which keep reading from it. Only a loaded asset
// counts: a miss must not drop the data the real asset still needs.
void Resource::ApplySingleAssetRule(const engine::Ref<engine::Object>& asset) {
    // An asynchronous load can finish after Destroy; caching its asset then would give a destroyed
    // resource a payload again.
    if (!asset || isDestroy_) return;
    // With 2 dependants nothing is cached; with 1 the asset is cached and the file data stays;
    // with 0 the asset is cached and the data released, unless it is an audio clip.
    const int n = AssetBundleDependency::Instance().GetReferencedCount(realPath_);
    if (n > 1) return;
    assetObject_ = asset;
    if (n <= 0 && !IsAudioClip(asset)) UnloadBinaryBytes();
}

engine::Ref<engine::Object> Resource::GetAsset(const std::optional<std::string>& assetName,
                                               const engine::TypeInfo* assetType) {
    if (!IsSuccess()) return nullptr;
    if (resType_ != ResourceType::ASSET_BUNDLE) return assetObject_ ? assetObject_ : directObject_;
    if (InDirectMode()) return directObject_;
    // The cached asset is tested before isUnloaded, since the single-asset rule may release the
    // file data right after caching. It is returned whatever name or type was asked for.
    if (!assetBundle_ || assetObject_) return assetObject_;
    if (assetBundle_->isUnloaded()) return nullptr;

    const std::vector<std::string> names = assetBundle_->GetAllAssetNames();
    engine::Ref<engine::Object> asset;
    // A given name gets one lookup and no substitute. Without a name, a bundle of several assets
    // is searched for the one named after realPath_, then falls back to its first; a bundle of one
    // goes straight to that one.
    if (assetName) {
        asset = assetBundle_->LoadAsset(FileUtils::GetAssetNameInBundle(*assetName), assetType);
    } else {
        if (names.size() >= 2) asset = assetBundle_->LoadAsset(FileUtils::GetAssetNameInBundle(realPath_));
        if (!asset && !names.empty()) asset = assetBundle_->LoadAsset(names.front());
    }
    if (names.size() == 1) ApplySingleAssetRule(asset);
    return asset;
}

std::optional<std::vector<engine::Ref<engine::Object>>> Resource::GetAllAssets() {
    if (!IsSuccess()) return std::nullopt;
    // A bundle whose data is already released falls through to GetAsset, which can still give the
    // cached asset.
    if (resType_ == ResourceType::ASSET_BUNDLE && !InDirectMode() && assetBundle_ && !assetBundle_->isUnloaded()) {
        return assetBundle_->LoadAllAssets();
    }
    auto asset = GetAsset();
    if (!asset) return std::nullopt;
    return std::vector<engine::Ref<engine::Object>>{asset};
}

// GetAssetAsync as a routine: one step per frame or per finished request.
class ResourceAssetRoutine : public engine::Routine {
public:
    ResourceAssetRoutine(std::shared_ptr<Resource> res, std::optional<std::string> name, const engine::TypeInfo* type,
                         Resource::AssetCallback callback)
        : res_(std::move(res)), name_(std::move(name)), type_(type), callback_(std::move(callback)) {}

    // Stages fall through, so a step goes as far as it can before waiting. Each stage that waits
    // is entered again on the next step and repeats its tests.
    engine::Wait Step() override {
        using engine::Wait;
        Resource& r = *res_;
        switch (stage_) {
            case Stage::Start:
                if (!r.IsSuccess()) return Deliver(nullptr);
                if (r.resType_ != ResourceType::ASSET_BUNDLE) return Deliver(r.assetObject_ ? r.assetObject_ : r.directObject_);
                if (r.InDirectMode()) return Deliver(r.directObject_);
                stage_ = Stage::WaitDependencies;
                [[fallthrough]];
            case Stage::WaitDependencies:
                if (r.dependencies_) {
                    for (const auto& dep : *r.dependencies_) {
                        // Waits for done, not for success: a failed dependency does not hold this
                        // asset back.
                        if (dep && !dep->IsDone()) return Wait::NextFrame();
                    }
                }
                stage_ = Stage::WaitOtherRequest;
                [[fallthrough]];
            case Stage::WaitOtherRequest: {
                // Another routine's request is running. Once it clears asyncRequest_, the tests
                // below see what it left, perhaps a cached asset that makes a second load
                // needless.
                if (r.asyncRequest_) return Wait::NextFrame();
                if (!r.assetBundle_ || r.assetObject_) return Deliver(r.assetObject_);
                if (r.assetBundle_->isUnloaded()) return Deliver(nullptr);
                const auto names = r.assetBundle_->GetAllAssetNames();
                singleAsset_ = names.size() == 1;
                if (name_) {
                    Start(FileUtils::GetAssetNameInBundle(*name_), type_);
                } else if (names.size() >= 2) {
                    // For names {a, b} the asset named after realPath_ is requested first, and a
                    // is kept for the case that this finds nothing.
                    fallback_ = names.front();
                    Start(FileUtils::GetAssetNameInBundle(r.realPath_), nullptr);
                } else if (!names.empty()) {
                    Start(names.front(), nullptr);
                } else {
                    return Deliver(nullptr);
                }
                stage_ = Stage::WaitRequest;
                return Wait::For(request_);
            }
            case Stage::WaitRequest: {
                engine::Ref<engine::Object> asset = Take();
                if (!asset && fallback_) {
                    Start(*fallback_, nullptr);
                    // Cleared so that a second miss is delivered as null instead of being tried
                    // again.
                    fallback_.reset();
                    return Wait::For(request_);
                }
                if (singleAsset_) r.ApplySingleAssetRule(asset);
                return Deliver(asset);
            }
            case Stage::Done:
                break;
        }
        return Wait::Done();
    }

private:
    enum class Stage { Start, WaitDependencies, WaitOtherRequest, WaitRequest, Done };

    void Start(const std::string& assetName, const engine::TypeInfo* type) {
        request_ = res_->assetBundle_->LoadAssetAsync(assetName, type);
        res_->asyncRequest_ = request_;
    }
    engine::Ref<engine::Object> Take() {
        engine::Ref<engine::Object> asset = request_ ? request_->asset() : nullptr;
        // Frees the slot only if it still holds this routine's request; routines waiting in
        // WaitOtherRequest can then go on.
        if (res_->asyncRequest_ == request_) res_->asyncRequest_.reset();
        request_.reset();
        return asset;
    }
    engine::Wait Deliver(engine::Ref<engine::Object> asset) {
        // The stage and the callback are both settled before the call, so a callback that steps
        // this routine again finds nothing left to deliver.
        stage_ = Stage::Done;
        if (callback_) {
            auto cb = std::move(callback_);
            callback_ = nullptr;
            cb(std::move(asset));
        }
        return engine::Wait::Done();
    }

    // Keeps the object alive while the routine waits, but leaves refCount_ unchanged, so it does
    // not count as a holder.
    std::shared_ptr<Resource> res_;
    std::optional<std::string> name_;
    // Borrowed, so it must outlive the routine; null asks for no particular type.
    const engine::TypeInfo* type_;
    Resource::AssetCallback callback_;
    Stage stage_ = Stage::Start;
    bool singleAsset_ = false;
    std::optional<std::string> fallback_;
    std::shared_ptr<engine::AssetBundleRequest> request_;
};

std::unique_ptr<engine::Routine> Resource::GetAssetAsync(std::optional<std::string> assetName,
                                                         const engine::TypeInfo* assetType, AssetCallback callback) {
    return std::make_unique<ResourceAssetRoutine>(shared_from_this(), std::move(assetName), assetType, std::move(callback));
}

// PreloadAssetBundleAsset as a routine.
class ResourcePreloadRoutine : public engine::Routine {
public:
    ResourcePreloadRoutine(std::shared_ptr<Resource> res, Resource::ResourceCallback callback)
        : res_(std::move(res)), callback_(std::move(callback)) {}

    engine::Wait Step() override {
        using engine::Wait;
        Resource& r = *res_;
        // A set request_ marks the second phase: the step that started the load returned
        // Wait::For, and this one collects the result.
        if (request_) {
            r.assetObject_ = request_->asset();
            if (r.asyncRequest_ == request_) r.asyncRequest_.reset();
            request_.reset();
            if (!r.isDestroy_ && AssetBundleDependency::Instance().GetReferencedCount(r.realPath_) < 1 &&
                !IsAudioClip(r.assetObject_)) {
                r.UnloadBinaryBytes();
            }
            if (CLogger::enableLog.load()) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - r.stopWatch_)
                                    .count();
                CLogger::Log(r.realPath_ + " instance: @" + std::to_string(ms) + "ms");
            }
            return Deliver();
        }
        // Checked again after waiting for another request: that one may have cached the asset
        // or released the bundle's data meanwhile.
        if (!r.assetBundle_ || r.assetBundle_->isUnloaded() || !r.needPreLoad_ || r.assetObject_ ||
            AssetBundleDependency::Instance().GetReferencedCount(r.realPath_) > 1) {
            return Deliver();
        }
        const auto names = r.assetBundle_->GetAllAssetNames();
        if (names.size() != 1) return Deliver();
        if (r.asyncRequest_) return Wait::NextFrame();
        r.stopWatch_ = std::chrono::steady_clock::now();
        request_ = r.assetBundle_->LoadAssetAsync(names.front());
        r.asyncRequest_ = request_;
        return Wait::For(request_);
    }

private:
    engine::Wait Deliver() {
        if (callback_) {
            auto cb = std::move(callback_);
            callback_ = nullptr;
            cb(res_);
        }
        return engine::Wait::Done();
    }

    std::shared_ptr<Resource> res_;
    Resource::ResourceCallback callback_;
    std::shared_ptr<engine::AssetBundleRequest> request_;
};

std::unique_ptr<engine::Routine> Resource::PreloadAssetBundleAsset(ResourceCallback callback) {
    return std::make_unique<ResourcePreloadRoutine>(shared_from_this(), std::move(callback));
}

void Resource::UnloadBinaryBytes() {
    // Without a bundle the flag stays unset, so a bundle stored later can still be released.
    if (!assetBundle_ || bytesUnloaded_) return;
    assetBundle_->Unload(false);
    bytesUnloaded_ = true;
}

// Null entries are stored but skipped. A resource listed twice is retained twice, and Destroy
// releases it twice, so the counts balance.
void Resource::SetDependencies(std::vector<std::shared_ptr<Resource>> list) {
    for (const auto& dep : list) {
        if (dep) dep->Retain();
    }
    dependencies_ = std::move(list);
}

std::vector<std::shared_ptr<Resource>> Resource::GetDependencies() const {
    return dependencies_ ? *dependencies_ : std::vector<std::shared_ptr<Resource>>{};
}

std::shared_ptr<Resource> Resource::GetDependencies(std::string_view depenPath) const {
    if (!dependencies_) return nullptr;
    for (const auto& dep : *dependencies_) {
        // Compares real paths, so a path from before the language mapping may not match.
        if (dep && dep->RealPath() == depenPath) return dep;
    }
    return nullptr;
}

void Resource::Destroy() {
    if (isDestroy_) return;
    // Set before any teardown, so a repeated call returns at once and cannot release the
    // dependencies twice.
    isDestroy_ = true;
    if (dependencies_) {
        auto deps = std::move(*dependencies_);
        dependencies_.reset();
        for (const auto& dep : deps) {
            if (dep) dep->Release();
        }
    }
    if (assetObject_) {
        // A texture or clip belongs to this resource and is destroyed here. A bundle's asset goes
        // with Unload(true) below, so only the reference is dropped.
        if (resType_ != ResourceType::ASSET_BUNDLE) engine::Object::Destroy(assetObject_.Get());
        assetObject_.Reset();
    }
    directObject_.Reset();
    // The local reference keeps the bundle reachable after the member is cleared, so it can be
    // unloaded with its assets and then destroyed itself.
    if (auto bundle = assetBundle_) {
        assetBundle_.Reset();
        bundle->Unload(true);
        engine::Object::Destroy(bundle.Get());
    }
    assetString_.reset();
    assetBytes_.reset();
    // Makes bytesUnloaded() report a destroyed bundle as released. isDone_ and errorText_ stay, so
    // IsSuccess may still be true while the getters find no payload.
    bytesUnloaded_ = true;
}

std::string Resource::ToString() const {
    return "Framework.Resource[" + realPath_ + ",refCount=" + std::to_string(refCount_) + ",isDone=" + TrueFalse(isDone_) +
           "]";
}

}  // namespace Framework
