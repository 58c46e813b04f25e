// The content digest of a bundle file: the same 128-bit value the packer writes into the bundle
// manifest (MD5 over the bundle's name and its assets' names, kinds, metadata and bytes in name
// order), so a fetched file can be checked against the manifest before it is used. It does not
// depend on compression or time stamps, only on what a loader reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/AssetBundleManifest.h"

namespace Framework {

class BundleIntegrity {
public:
    // None, and `error` set, for anything that is not a readable bundle file.
    static std::optional<engine::Hash128> ContentHash(std::span<const std::uint8_t> file, std::string* error = nullptr);

    // "" when the file's digest equals `expected`, else why not.
    static std::string Check(std::span<const std::uint8_t> file, const engine::Hash128& expected);
};

}  // namespace Framework
