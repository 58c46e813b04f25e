// One loaded thing the resource registry hands out: an asset bundle, bytes, a text, a texture or
// an audio clip, under its path, counted by its holders.
//
// The registry creates one Resource per real path and a loader fills it; callers take assets out
// of it and count themselves in with Retain/Release. Releasing frees nothing: the registry
// destroys, on request, what only it still holds. A destroyed resource keeps its state flags and
// paths; every asset access then answers none. Held by std::shared_ptr (the registry's table,
// dependants, loaders, scripts), so a handle never dangles. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/AudioClip.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Texture.h"
#include "engine/Type.h"
#include "resources/ResourceType.h"

namespace Framework {

class DownloadHandler;
class WebDownload;

class Resource : public engine::Typed, public std::enable_shared_from_this<Resource> {
    KIV_TYPE(Resource, engine::Typed, "Framework.Resource")

private:
    struct Token {
        explicit Token() = default;
    };

public:
    // The Direct loader's retry bound.
    static constexpr int MAX_TRY_COUNT = 3;

    // An empty resource (through New only: routines and callbacks need a shared handle).
    static std::shared_ptr<Resource> New();
    explicit Resource(Token) {}

    const std::string& ResPath() const { return resPath_; }
    void SetResPath(std::string path) { resPath_ = std::move(path); }
    // The registry's key: the requested path after the language mapping.
    const std::string& RealPath() const { return realPath_; }
    void SetRealPath(std::string path) { realPath_ = std::move(path); }
    int ResType() const { return resType_; }
    void SetResType(int type) { resType_ = type; }
    int TryLoadCount() const { return tryLoadCount_; }
    void SetTryLoadCount(int count) { tryLoadCount_ = count; }
    // Empty while fine; the failure message once a load failed.
    const std::string& ErrorText() const { return errorText_; }
    void SetErrorText(std::string text) { errorText_ = std::move(text); }
    bool IsDone() const { return isDone_; }
    void SetIsDone(bool done) { isDone_ = done; }
    int RefCount() const { return refCount_; }
    bool IsDestroy() const { return isDestroy_; }
    bool NeedPreLoad() const { return needPreLoad_; }
    void SetNeedPreLoad(bool value) { needPreLoad_ = value; }
    engine::Ref<engine::AssetBundle> assetBundle() const { return assetBundle_; }
    engine::Ref<engine::Object> DirectObject() const { return directObject_; }
    engine::Ref<engine::Object> AssetObject() const { return assetObject_; }
    // True for every type but ASSET_BUNDLE; for a bundle, whether its file data was released.
    bool bytesUnloaded() const { return resType_ != ResourceType::ASSET_BUNDLE || bytesUnloaded_; }
    bool IsSuccess() const { return isDone_ && errorText_.empty(); }

    // Payloads, set by the loaders.
    void SetAssetBundle(engine::Ref<engine::AssetBundle> bundle) { assetBundle_ = std::move(bundle); }
    void SetBytes(std::vector<std::uint8_t> bytes) { assetBytes_ = std::move(bytes); }
    void SetText(std::string text) { assetString_ = std::move(text); }
    void SetTexture(engine::Ref<engine::Texture2D> texture) { assetObject_ = texture; }
    void SetAudioClip(engine::Ref<engine::AudioClip> clip) { assetObject_ = clip; }
    void SetDirectAsset(engine::Ref<engine::Object> object) { directObject_ = std::move(object); }
    // Takes from a finished download what the type asks for: 0 the bundle, 1 the bytes, 2 the
    // text, 3 the texture, 4 the clip; any other type stores nothing.
    void SetWWWAsset(WebDownload& download);
    // The same from a web request's handler, which must be of the kind the type needs (bundle,
    // buffer for bytes and text, texture, audio clip). A handler of another kind stores nothing
    // and returns false.
    bool SetWWWAsset(DownloadHandler& handler);

    // Text of a successful TEXT resource (or of its directly loaded text asset), else none.
    std::optional<std::string> GetText() const;
    // Bytes of a successful BYTES resource (or of its directly loaded text asset), else null.
    // Valid while the resource keeps its payload.
    const std::vector<std::uint8_t>* GetBytes() const;

    // Synchronous asset access; no name is the main asset. See the single-asset rule in the
    // source for what is cached on the resource.
    engine::Ref<engine::Object> GetAsset(const std::optional<std::string>& assetName = std::nullopt,
                                         const engine::TypeInfo* assetType = nullptr);
    engine::Ref<engine::Object> GetMainAsset() { return GetAsset(); }
    // None unless successful; every asset of a bundle in a bundle mode, else the main asset alone.
    std::optional<std::vector<engine::Ref<engine::Object>>> GetAllAssets();

    // A routine that delivers one asset to `callback` exactly once (none on failure). It waits for
    // the dependencies and for this resource's asset request in flight. The caller runs it.
    using AssetCallback = std::function<void(engine::Ref<engine::Object>)>;
    std::unique_ptr<engine::Routine> GetAssetAsync(std::optional<std::string> assetName, const engine::TypeInfo* assetType,
                                                   AssetCallback callback);
    // A routine that loads a one-asset bundle's asset ahead of use and then calls
    // `callback(this)` exactly once.
    using ResourceCallback = std::function<void(const std::shared_ptr<Resource>&)>;
    std::unique_ptr<engine::Routine> PreloadAssetBundleAsset(ResourceCallback callback);
    // Whether an asynchronous asset request of this resource is in flight.
    bool HasAsyncRequest() const { return asyncRequest_ != nullptr; }

    // Releases a bundle's file data, keeping the assets already loaded from it and the bundle.
    void UnloadBinaryBytes();

    void Retain() { ++refCount_; }
    // Never below 0; destroys nothing.
    void Release() {
        if (refCount_ > 0) --refCount_;
    }

    // Stores the list and retains each member once.
    void SetDependencies(std::vector<std::shared_ptr<Resource>> list);
    // The list, or a new empty one.
    std::vector<std::shared_ptr<Resource>> GetDependencies() const;
    // The first dependency of that real path, or null.
    std::shared_ptr<Resource> GetDependencies(std::string_view depenPath) const;
    bool HasDependencies() const { return dependencies_.has_value(); }

    // Releases the dependencies, destroys or drops the payload, unloads the bundle with its assets.
    // Idempotent. The registry removes the resource from its table first.
    void Destroy();

    // "Framework.Resource[ui/login,refCount=2,isDone=True]".
    std::string ToString() const;

private:
    void ApplySingleAssetRule(const engine::Ref<engine::Object>& asset);
    bool InDirectMode() const;

    std::string realPath_;
    std::string resPath_;
    int resType_ = ResourceType::ASSET_BUNDLE;
    int tryLoadCount_ = 0;
    std::string errorText_;
    bool isDone_ = false;
    int refCount_ = 0;
    bool bytesUnloaded_ = false;
    std::shared_ptr<engine::AssetBundleRequest> asyncRequest_;
    std::optional<std::string> assetString_;
    std::optional<std::vector<std::uint8_t>> assetBytes_;
    engine::Ref<engine::Object> assetObject_;
    engine::Ref<engine::AssetBundle> assetBundle_;
    engine::Ref<engine::Object> directObject_;
    std::optional<std::vector<std::shared_ptr<Resource>>> dependencies_;
    bool needPreLoad_ = false;
    bool isDestroy_ = false;
    std::chrono::steady_clock::time_point stopWatch_{};

    friend class ResourceAssetRoutine;
    friend class ResourcePreloadRoutine;
};

}  // namespace Framework
