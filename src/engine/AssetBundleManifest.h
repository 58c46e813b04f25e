// The build's bundle manifest: every bundle (file names as written, with their extension), the
// bundles each one depends on directly and transitively, and a 128-bit content hash per bundle.
// kiv-pack writes it as the only asset of the main manifest bundle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Hash128 {
public:
    Hash128() = default;
    explicit Hash128(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // From 32 hexadecimal digits (either case); none for anything else.
    static std::optional<Hash128> Parse(std::string_view hex);

    // 32 lower-case hexadecimal digits, the bytes in order.
    std::string ToString() const;
    // False for the all-zero hash (no hash known).
    bool IsValid() const;
    const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }

    bool operator==(const Hash128&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

class AssetBundleManifest : public Object {
    KIV_TYPE(AssetBundleManifest, Object, "Engine.AssetBundleManifest")

    struct Entry {
        std::string name;
        Hash128 hash;
        std::vector<std::string> dependencies;  // direct, in build order
    };

    AssetBundleManifest() = default;

    // From the JSON the packer writes:
    //   {"format": 1, "bundles": [{"name": "ui/login.data", "hash": "<32 hex>", "dependencies": [...]}]}
    // Null and `error` set when it is malformed, names a bundle twice or depends on an unknown one.
    static std::unique_ptr<AssetBundleManifest> FromJson(std::string_view json, std::string* error);
    static std::unique_ptr<AssetBundleManifest> FromEntries(std::vector<Entry> entries, std::string* error);
    std::string ToJson() const;

    // Bundle names in manifest order.
    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for an unknown bundle.
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Every bundle reached through dependencies, each once, deepest first (so loading in this order
    // loads a bundle after everything it needs); the bundle itself is never listed, even in a cycle.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    // The all-zero hash for an unknown bundle.
    Hash128 GetAssetBundleHash(std::string_view bundle) const;

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    const Entry* Lookup(std::string_view bundle) const;

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> byName_;
};

}  // namespace engine
