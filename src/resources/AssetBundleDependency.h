// The build's main bundle manifest, once loaded: which bundle file a resource path names, which
// bundles a bundle depends on, how many bundles depend on a given one, and each bundle's hash.
//
// Bundle files carry the extension ".data" and the manifest names bundles with it; resource paths
// in the registry name bundles without it. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/AssetBundleManifest.h"
#include "engine/Object.h"
#include "core/Singleton.h"
#include "engine/Type.h"

namespace Framework {

class Resource;

class AssetBundleDependency : public Singleton<AssetBundleDependency> {
    KIV_TYPE(AssetBundleDependency, Singleton<AssetBundleDependency>, "Framework.AssetBundleDependency")

    // None until InitMainManifest succeeded.
    engine::Ref<engine::AssetBundleManifest> MainManifest() const { return mainManifest_; }
    const std::shared_ptr<Resource>& MainManifestRes() const { return mainManifestRes_; }

    // Takes the manifest from the loaded main manifest bundle and counts, for every bundle, the
    // manifest entries that list it as a direct dependency. A failed resource changes nothing. A
    // later call replaces the manifest and counts the new one afresh. The manifest resource is
    // held for the rest of the run. Throws std::runtime_error when the bundle's main asset is no
    // manifest (and no manifest is left then).
    void InitMainManifest(const std::shared_ptr<Resource>& res);

    // assetPath unchanged when it ends with ".data", else assetPath + ".data".
    static std::string GetAssetBundleNameByAssetPath(std::string_view assetPath);
    // Bundle names without a trailing ".data".
    static std::string StripBundleExtension(std::string_view bundleName);

    // 0 without a manifest or for a bundle nothing depends on; with or without ".data".
    int GetReferencedCount(std::string_view assetBundlePath) const;
    // Names without ".data", in manifest order; none without a manifest, empty when there are none.
    std::optional<std::vector<std::string>> GetDirectDependencies(std::string_view assetBundleName) const;
    std::optional<std::vector<std::string>> GetAllDependencies(std::string_view assetBundleName) const;
    // The manifest's hash of exactly that name (no extension added); false and the zero hash
    // without a manifest or for a bundle it does not list.
    bool GetAssetBundleHash128(std::string_view assetBundleName, engine::Hash128& hash) const;
    // Text form of the hash; "" without a manifest.
    std::string GetAssetBundleHash(std::string_view assetBundleName) const;

    // Forgets the manifest and its counts; releases the held manifest resource (between tests).
    void ResetForTesting();

private:
    std::unordered_map<std::string, int> assetBundleReferencedCounts_;
    engine::Ref<engine::AssetBundleManifest> mainManifest_;
    std::shared_ptr<Resource> mainManifestRes_;
};

}  // namespace Framework
