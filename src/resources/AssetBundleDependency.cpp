/*
 * Answers dependency, reference count and hash questions from one main manifest. InitMainManifest
 * has to succeed first; until then the queries give an empty answer, zero or false. It also keeps
 * the manifest's resource referenced and counts how many bundles list each dependency. Dependency
 * and count lookups add the bundle extension to the name they are given, and dependency lists come
 * back without it, so callers can work with plain paths.
 */
#include "resources/AssetBundleDependency.h"

#include <stdexcept>

#include "resources/FileUtils.h"
#include "resources/Resource.h"

namespace Framework {

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap for a string shorter than the
    // suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::vector<std::string> Stripped(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& n : names) out.push_back(AssetBundleDependency::StripBundleExtension(n));
    return out;
}

}  // namespace

std::string AssetBundleDependency::GetAssetBundleNameByAssetPath(std::string_view assetPath) {
    // A name that already has the extension passes unchanged, so both forms lead to the same
    // bundle.
    if (EndsWith(assetPath, FileUtils::ASSET_BUNDLE_EXTENSION)) return std::string(assetPath);
    return std::string(assetPath) + FileUtils::ASSET_BUNDLE_EXTENSION;
}

// Only the extension goes: a ".data" inside the path ("ui/.datamap/panel.data") is part of the
// name.
std::string AssetBundleDependency::StripBundleExtension(std::string_view bundleName) {
    if (EndsWith(bundleName, FileUtils::ASSET_BUNDLE_EXTENSION)) {
        bundleName.remove_suffix(FileUtils::ASSET_BUNDLE_EXTENSION.size());
    }
    return std::string(bundleName);
}

void AssetBundleDependency::InitMainManifest(const std::shared_ptr<Resource>& res) {
    // A missing or failed resource leaves the manifest and counts of an earlier call in force.
    if (!res || !res->IsSuccess()) return;
    // The manifest bundle stays loaded for the run: one reference that is never given back. A
    // replaced manifest resource gets its reference back, so the registry may free it.
    if (mainManifestRes_ != res) {
        // Passing the same resource again skips this block, so repeated calls do not pile up
        // references.
        res->Retain();
        if (mainManifestRes_) mainManifestRes_->Release();
        mainManifestRes_ = res;
    }
    // Counts describe one manifest: a later manifest is counted afresh, never on top of the last.
    assetBundleReferencedCounts_.clear();
    // Dropped before the new one is read: if the asset turns out not to be a manifest, the queries
    // answer as if none were loaded instead of using the old one.
    mainManifest_.Reset();
    auto manifest = res->GetAsset().As<engine::AssetBundleManifest>();
    if (!manifest) {
        throw std::runtime_error("The main asset of [" + res->RealPath() + "] is not an asset bundle manifest");
    }
    mainManifest_ = manifest;
    for (const auto& entry : manifest->Entries()) {
        // Two bundles that both list a third give it a count of 2. The keys keep the manifest's
        // own spelling.
        for (const auto& dep : entry.dependencies) ++assetBundleReferencedCounts_[dep];
    }
}

int AssetBundleDependency::GetReferencedCount(std::string_view assetBundlePath) const {
    if (!mainManifest_) return 0;
    const auto it = assetBundleReferencedCounts_.find(GetAssetBundleNameByAssetPath(assetBundlePath));
    // Zero means either that no bundle lists this one or that there is no manifest.
    return it == assetBundleReferencedCounts_.end() ? 0 : it->second;
}

std::optional<std::vector<std::string>> AssetBundleDependency::GetDirectDependencies(std::string_view assetBundleName) const {
    // No value means that there is no manifest, which callers can tell apart from a bundle with an
    // empty list.
    if (!mainManifest_) return std::nullopt;
    return Stripped(mainManifest_->GetDirectDependencies(GetAssetBundleNameByAssetPath(assetBundleName)));
}

std::optional<std::vector<std::string>> AssetBundleDependency::GetAllDependencies(std::string_view assetBundleName) const {
    if (!mainManifest_) return std::nullopt;
    return Stripped(mainManifest_->GetAllDependencies(GetAssetBundleNameByAssetPath(assetBundleName)));
}

bool AssetBundleDependency::GetAssetBundleHash128(std::string_view assetBundleName, engine::Hash128& hash) const {
    // Cleared first, so a caller's earlier hash does not survive a failed lookup.
    hash = engine::Hash128();
    if (!mainManifest_) return false;
    // The name goes to the manifest as given, with no extension added, unlike in the dependency
    // queries.
    hash = mainManifest_->GetAssetBundleHash(assetBundleName);
    return hash.IsValid();
}

std::string AssetBundleDependency::GetAssetBundleHash(std::string_view assetBundleName) const {
    if (!mainManifest_) return {};
    return mainManifest_->GetAssetBundleHash(assetBundleName).ToString();
}

void AssetBundleDependency::ResetForTesting() {
    assetBundleReferencedCounts_.clear();
    mainManifest_.Reset();
    // Gives back the reference that InitMainManifest took; with the pointer emptied too, a later
    // call with the same resource takes a new one.
    if (mainManifestRes_) mainManifestRes_->Release();
    mainManifestRes_.reset();
}

}  // namespace Framework
