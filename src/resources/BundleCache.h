// The bundle cache: bundle files kept on disk under (name, hash) so that a later request for the
// same bundle version is answered without a download. Entries not used for the expiration delay
// and, above the storage limit, the least recently used ones are removed when a new entry is
// stored. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundleManifest.h"

namespace Framework {

class BundleCache {
public:
    static BundleCache& Instance();

    // The folder of the cache (under the temporary-cache folder).
    std::string path() const;

    bool compressionEnabled() const { return compression_; }
    void SetCompressionEnabled(bool enable) { compression_ = enable; }
    std::int64_t expirationDelaySeconds() const { return expirationDelay_; }
    void SetExpirationDelaySeconds(std::int64_t seconds) { expirationDelay_ = seconds < 0 ? 0 : seconds; }
    std::int64_t maximumAvailableStorageSpace() const { return maxBytes_; }
    void SetMaximumAvailableStorageSpace(std::int64_t bytes) { maxBytes_ = bytes < 0 ? 0 : bytes; }
    // Bytes held, and what is left below the limit (never below 0).
    std::int64_t spaceOccupied() const;
    std::int64_t spaceFree() const;

    // The cached file of that version, or none.
    std::optional<std::vector<std::uint8_t>> Find(const std::string& name, const engine::Hash128& hash);
    // Stores a file (replacing the same version); false when it cannot be written.
    bool Store(const std::string& name, const engine::Hash128& hash, const std::vector<std::uint8_t>& bytes);
    // Removes every entry.
    void ClearCache();

    // Defaults back, entries kept on disk (between tests).
    void ResetSettings();

private:
    void Evict(const std::string& justStored);

    bool compression_ = true;
    std::int64_t expirationDelay_ = 150LL * 24 * 3600;
    std::int64_t maxBytes_ = 1024LL * 1024 * 1024;
};

}  // namespace Framework
