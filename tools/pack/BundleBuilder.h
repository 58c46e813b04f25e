// Builds a package's asset bundles and their manifest from a source folder and a build map.
//
// The build map (by default "<src>/bundles.json"):
//   {"assetRoot": "Assets/GameAssets/",
//    "bundles": [{"name": "fx/common", "assets": ["fx/common"]},
//                {"name": "ui/login", "assets": ["ui/login", "ui/shared/logo.png"],
//                 "dependencies": ["fx/common"]}]}
// Each bundle lists files or folders (taken recursively, hidden entries skipped) relative to the
// source folder, and the bundles it depends on. Bundle files get the extension ".data" unless
// their name has it; names keep their case. An asset is named assetRoot + its path, lower-case,
// and its kind follows the file's extension:
//   .txt .bytes .json .lua .xml .csv  text        .png .jpg .jpeg .tga .bmp  texture
//   .wav                              audio       .prefab.json               prefab
//   .mat.json                         material    .atlas.json                atlas
//   .shader                           shader      .ttf .otf                  font
// The ".json" of .prefab.json, .mat.json and .atlas.json is dropped from the asset name
// ("ui/login/panel.prefab"). Texture references of materials and atlases are paths relative to
// the referring file; a material may use textures of its own bundle or of bundles it depends on,
// an atlas only its own bundle's. Every file is checked the way the engine will load it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetBundleManifest.h"

namespace kivpack {

constexpr std::string_view kBundleExtension = ".data";
constexpr std::string_view kDefaultAssetRoot = "Assets/GameAssets/";
constexpr std::string_view kDefaultMapName = "bundles.json";
// The one asset of the manifest bundle.
constexpr std::string_view kManifestAssetName = "assetbundlemanifest";

struct BundleSpec {
    std::string name;  // with the bundle extension
    std::vector<std::string> assets;
    std::vector<std::string> dependencies;  // with the bundle extension
};

struct BuildMap {
    std::string assetRoot{kDefaultAssetRoot};
    std::vector<BundleSpec> bundles;
};

// Parses and checks a build map: names and paths relative and inside the source folder, every
// dependency a bundle of the map, no bundle twice, no dependency cycle.
std::optional<BuildMap> ParseBuildMap(std::string_view json, std::string& error);

struct BuildOptions {
    std::filesystem::path src;
    std::filesystem::path out;
    std::optional<std::filesystem::path> map;  // default: src / "bundles.json"
    std::string manifestName;                  // default: the name of the out folder
};

struct BuiltBundle {
    std::string name;
    std::filesystem::path file;
    engine::Hash128 hash;
    std::vector<std::string> assets;  // sorted
};

struct BuildResult {
    bool ok = false;
    std::string error;
    std::vector<BuiltBundle> bundles;  // in build-map order
    std::string manifestName;          // with the bundle extension
    std::filesystem::path manifestFile;
};

// Nothing is written unless every bundle checks out.
BuildResult BuildBundles(const BuildOptions& options);

// "ui/login" -> "ui/login.data"; an existing extension is kept.
std::string BundleFileName(std::string_view name);

}  // namespace kivpack
