// Asset bundles: zip archives holding assets and an index entry "bundle.json".
//
// Index format (written by kiv-pack):
//   {"format": 1, "name": "ui/login.data",
//    "assets": [{"name": "assets/gameassets/ui/login/bg.png", "kind": "texture",
//                "entry": "data/assets/gameassets/ui/login/bg.png", "meta": {...}}]}
// Kinds: "text" (TextAsset), "texture" (Texture2D, PNG/JPEG/TGA/BMP), "audio" (AudioClip, WAV),
// "material" (Material, JSON), "shader" (Shader, source), "atlas" (SpriteAtlas, JSON naming a
// texture of the same bundle), "font" (Font), "prefab" (Prefab, JSON), "manifest"
// (AssetBundleManifest, JSON) and "data" (a DataAsset subclass, JSON; engine/DataAsset.h).
//
// Asset names are '/'-separated paths, case-insensitive: they are kept lower-case and every
// look-up is lower-cased (backslashes read as '/'). A look-up takes, in this order, the asset of
// exactly that path, else the first asset (in name order) whose path without extension, file name
// or file name without extension is the text asked for; with a type, only assets of that type (or
// derived from it) count. Loading an asset twice gives the same object while it lives.
//
// A bundle is known by the name in its index: loading a second bundle of the same name while the
// first is loaded fails (null and an error line), as does every malformed or truncated file.
// Main thread only; the asynchronous forms complete during a later ServiceLoop::Tick().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/AsyncOperation.h"
#include "engine/Object.h"

namespace engine {

class AssetBundle;

// A running asset load out of a bundle.
class AssetBundleRequest : public AsyncOperation {
    KIV_TYPE(AssetBundleRequest, AsyncOperation, "Engine.AssetBundleRequest")

    // The asset once done (none when it was not found or failed); the first of allAssets for a
    // load of all assets.
    Ref<Object> asset() const { return assets_.empty() ? Ref<Object>() : assets_.front(); }
    const std::vector<Ref<Object>>& allAssets() const { return assets_; }

private:
    friend class AssetBundle;
    void Finish(std::vector<Ref<Object>> assets) {
        assets_ = std::move(assets);
        Complete();
    }
    std::vector<Ref<Object>> assets_;
};

// A running bundle load.
class AssetBundleCreateRequest : public AsyncOperation {
    KIV_TYPE(AssetBundleCreateRequest, AsyncOperation, "Engine.AssetBundleCreateRequest")

    // The bundle once done; none when the load failed.
    Ref<AssetBundle> assetBundle() const { return bundle_; }

private:
    friend class AssetBundle;
    void Finish(Ref<AssetBundle> bundle);
    Ref<AssetBundle> bundle_;
};

class AssetBundle : public Object {
    KIV_TYPE(AssetBundle, Object, "Engine.AssetBundle")

    static constexpr const char* kIndexEntry = "bundle.json";

    AssetBundle();
    ~AssetBundle() override;

    // The loaded bundle, or none (with an error line) when the file is missing, is no bundle, is
    // damaged, or a bundle of the same name is loaded.
    static Ref<AssetBundle> LoadFromFile(const std::string& path);
    static Ref<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes);
    // The same, completing on a later frame.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);

    // Loaded bundles in load order.
    static std::vector<Ref<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // The name from the bundle's index ("ui/login.data"); kept after Unload.
    const std::string& bundleName() const { return GetName(); }
    bool isUnloaded() const { return unloaded_; }

    // Sorted; empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;

    // `type` null means any type. None (with an error line) once unloaded, for an empty name and
    // for an asset that fails to decode; none without a line for a name the bundle lacks.
    Ref<Object> LoadAsset(std::string_view name, const TypeInfo* type = nullptr);
    template <class T>
    Ref<T> LoadAsset(std::string_view name) {
        return LoadAsset(name, &T::StaticType()).template As<T>();
    }
    // Every asset of the type (and the sprites of atlases), in name order.
    std::vector<Ref<Object>> LoadAllAssets(const TypeInfo* type = nullptr);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, const TypeInfo* type = nullptr);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const TypeInfo* type = nullptr);

    // Releases the archive. With `unloadAllLoadedObjects` the assets loaded from it are destroyed
    // too; without, they stay alive and usable. The bundle object stays, unloaded; a bundle of the
    // same name can be loaded again. Once unloaded, Unload(true) destroys the assets an earlier
    // Unload(false) kept (so whoever dropped the bundle's data early can still free its assets
    // later); Unload(false) does nothing.
    void Unload(bool unloadAllLoadedObjects);

    // Adds one for each handle that a bundle keeps to an asset it loaded (loaded bundles and the
    // assets unloaded bundles kept), so that unused-asset unloading can tell them from outside uses.
    static void CountHeldAssets(std::unordered_map<const Object*, long>& counts);

protected:
    void DestroyRequested(bool immediate) override;

private:
    struct Impl;
    static Ref<AssetBundle> Open(std::unique_ptr<Impl> impl);
    Object* LoadEntry(std::size_t index);
    // An asset of this bundle that a data asset names (a sprite by its name in an atlas), or none.
    Ref<Object> FindReferenced(std::string_view name, const TypeInfo& type);

    std::unique_ptr<Impl> impl_;
    bool unloaded_ = true;
    std::vector<Ref<Object>> kept_;  // loaded assets that outlived Unload(false)
};

}  // namespace engine
