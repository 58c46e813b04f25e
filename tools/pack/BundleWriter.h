// Writes one asset bundle file from assets held in memory, and computes its content hash. The
// folder builder (BundleBuilder.h) uses it; tests use it directly to make fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AssetBundleManifest.h"

namespace kivpack {

struct AssetInput {
    std::string name;  // stored lower-case
    std::string kind;  // "text", "texture", "audio", "material", "shader", "atlas", "font", "prefab", "manifest", "data"
    std::vector<std::uint8_t> data;
    nlohmann::json meta;  // null for none
};

// The bundle's 128-bit content hash: MD5 over its name and its assets (names, kinds, metadata and
// bytes) in name order. It changes exactly when what a loader reads changes; it does not depend on
// compression or time stamps.
engine::Hash128 ContentHash(const std::string& bundleName, const std::vector<AssetInput>& assets);

// Writes `file` (parent folders created; replaced as a whole, never left half-written). The entries
// are stored in name order with a fixed time stamp, so the same input gives the same bytes.
// False and `error` set on failure.
bool WriteBundle(const std::filesystem::path& file, const std::string& bundleName, std::vector<AssetInput> assets,
                 std::string& error);

// Zip entry of an asset's bytes inside the bundle.
std::string EntryFor(const std::string& assetName);

}  // namespace kivpack
