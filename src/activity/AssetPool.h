// What the activity module has loaded, by pool key: a strong, reference-counted dictionary and a
// weak one whose entries go at the first sweep 60 s after they came. A count of 0 releases the
// entry 60 s later (engine real time); any other count, negative ones included, means never.
// Script files count 999 from the start. Sweeps only drop entries; pooled objects stay alive for
// whoever still holds them. The parsers turn what the loaders fetched into pool entries. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/Object.h"
#include "engine/TextAsset.h"
#include "engine/WebRequest.h"

namespace com::quorrel::tessaly {

class AssetPool {
public:
    AssetPool() = delete;

    static constexpr std::int32_t LUA_INIT_REFERENCE_COUNT = 999;
    static constexpr std::int32_t DELETE_ASSET_INTERVAL = 60;
    static constexpr float kNever = 3.4028235e38f;

    // A text asset, a template, a texture or a bundle; a text; or nothing.
    using Value = std::variant<std::monostate, engine::Ref<engine::Object>, std::string>;

    class Asset {
    public:
        Asset(std::string key, Value object, std::int32_t referenceCount);
        std::int32_t ReferenceCount() const { return _referenceCount; }
        // Also moves the release time: now + 60 s for 0, never otherwise.
        void SetReferenceCount(std::int32_t count);

        std::string Key;
        Value Object;
        float ReleaseTime = kNever;

    private:
        std::int32_t _referenceCount = 0;
    };

    // False (with an error line) for a key already pooled; the first object stays.
    static bool AddAsset(const std::string& key, Value obj, std::int32_t referenceCount, bool isCacheInMemory);
    static bool HasAsset(const std::string& key);
    static bool IsInStrongDict(const std::string& key);
    static bool IsInWeakDict(const std::string& key);
    // Counts one reference on a strong entry; none for a missing key.
    static std::optional<Value> GetAsset(const std::string& key);
    static void ReleaseAsset(const std::string& key);
    // The text asset pooled under the key, without counting.
    static engine::Ref<engine::TextAsset> FindLuaAsset(const std::string& key);
    // Strong entries first, then weak ones; the same entry read back for tests.
    static const Asset* Find(const std::string& key);

    // Drops entries whose release time has passed (or, forced, whose count is 0); the dropped keys.
    static const std::vector<std::string>& DeleteZeroReferenceAsset(bool isForce);
    // Destroys the unreferenced object under the key and drops the entry.
    static const std::vector<std::string>& DeleteZeroReferenceTexture(const std::string& key);
    // Strong entries with their counts, then weak ones with 0.
    static std::vector<std::pair<std::string, std::int32_t>> GetAssetReferenceCountDict();
    static void Clear();

    // Every asset of a script bundle under its own name, count 999; the bundle is unloaded after.
    static bool ParseLuaAsset(const std::string& url, engine::AssetBundle* bundle, engine::AssetBundleRequest* request);
    // A bundle of at most one template, under the URL.
    static bool ParsePrefabAsset(const std::string& url, engine::AssetBundle* bundle,
                                 engine::AssetBundleRequest* request, bool isCacheInMemory);
    static bool ParseAssetBundle(const std::string& url, engine::AssetBundle* bundle);
    static bool ParseImageAsset(const std::string& url, const engine::WebRequest& request, bool isCacheInMemory);
    static bool ParseTextAsset(const std::string& url, const engine::WebRequest* request);
    // A GIF's first image, else the picture the texture decoder takes.
    static bool ParsePortraitAsset(const std::string& url, const engine::WebRequest& request, bool isCacheInMemory);
};

}  // namespace com::quorrel::tessaly
