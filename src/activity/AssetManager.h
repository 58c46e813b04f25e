// The activity module's front for its assets: the script bundles of an asset group, panel and
// scene-object templates, texts, images, portraits and raw bundles, by URL. Each request is
// answered from the pool, else from the module cache, else after the cache downloaded the file.
// Every callback comes once: with the asset, or with none when it could not be loaded or has
// another type than asked (a group asked for again while it still downloads is only warned of). Script bundles run only from cached files that match the remote
// configuration's digest. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/AssetLoader.h"
#include "activity/AssetPool.h"
#include "activity/CacheLoader.h"
#include "activity/RemoteConfig.h"
#include "activity/WwwLoader.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"

namespace com::quorrel::tessaly {

class AssetManager {
public:
    AssetManager() = delete;

    static constexpr const char* LUA_ASSET_TOKEN = "_lua";

    using AssetInfoPtr = RemoteConfig::AssetInfoPtr;
    using AssetInfoList = CacheLoader::AssetInfoList;
    using GroupCallback = CacheLoader::GroupCallback;
    using SceneNodeCallback = std::function<void(engine::SceneObject* instance)>;
    using TextCallback = std::function<void(const std::optional<std::string>& text)>;
    using TextureCallback = std::function<void(engine::Texture2D* texture)>;
    using BundleCallback = std::function<void(engine::AssetBundle* bundle)>;

    // Once: the web loader and both pool loaders on the module's scene object.
    static void Initialize();
    static void LoadWww(const std::string& url, const std::string& requestJson, bool isPost, WwwLoader::Callback callback);
    static void LoadWww(const std::string& url, const std::string& requestJson, const std::string& binaryData,
                        bool isPost, WwwLoader::Callback callback);

    // The group's files into the cache, then its script bundles into the pool.
    static void LoadProgramAssetList(const std::string& group, const AssetInfoList& list, GroupCallback callback);
    static void LoadLuaAssetList(const std::string& group, const AssetInfoList& list, GroupCallback callback);

    static void GetPanelSceneNode(const AssetInfoPtr& assetInfo, SceneNodeCallback callback);
    static void GetSceneNode(const std::string& url, bool isCacheInMemory, SceneNodeCallback callback);
    static void GetText(const std::string& url, TextCallback callback);
    static void GetImage(const std::string& url, bool isCacheInMemory, TextureCallback callback);
    static void GetPortrait(const std::string& url, bool isCacheInMemory, TextureCallback callback);
    static void GetAssetBundle(const std::string& url, BundleCallback callback);
    // The bytes of the script name + ".lua"; none when no script bundle held it.
    static std::optional<std::vector<std::uint8_t>> GetLuaBytes(const std::string& name);

    static std::optional<AssetPool::Value> GetAsset(const std::string& url);
    static void ReleaseAsset(const std::string& url);
    static void ReleaseProgramAsset(const AssetInfoPtr& assetInfo);
    static void DeleteZeroReferenceAsset(bool isForce);
    static void DeleteZeroReferenceTexture(const std::string& url);
    static void Clear();
    // True unless the remote configuration's function switch "wwwLoader" is on.
    static bool CanUseBundleLoader();

    static std::string GetAssetPoolKey(const std::string& url);
    static std::string GetProgramAssetPoolKey(const AssetInfoPtr& assetInfo);

    static AssetLoader* GetAssetLoader();
    static BundleLoader* GetBundleLoader();
    // Tests: back to the start of the run.
    static void ResetForTesting();
};

}  // namespace com::quorrel::tessaly
