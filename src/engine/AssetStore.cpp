#include "engine/AssetStore.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "engine/AssetBundle.h"

namespace engine {

namespace {
using AssetMap = std::map<int, std::unique_ptr<Object>>;

// Keyed by instance id, so enumeration follows creation order. Never destroyed: at exit, asset
// destructors (an atlas freeing its sprites, a bundle leaving the loaded list) would otherwise run
// while this map and other statics are being torn down. What is left at exit stays reachable.
AssetMap& Assets() {
    static AssetMap& assets = *new AssetMap();
    return assets;
}
}  // namespace

void AssetStore::Adopt(std::unique_ptr<Object> asset) {
    if (!asset) return;
    const int id = asset->GetInstanceID();
    Assets()[id] = std::move(asset);
}

bool AssetStore::Destroy(const Object* asset) {
    if (asset == nullptr) return false;
    auto& all = Assets();
    auto it = all.find(asset->GetInstanceID());
    if (it == all.end() || it->second.get() != asset) return false;
    // Detach first: a destructor that destroys further assets must not see a half-erased entry.
    std::unique_ptr<Object> doomed = std::move(it->second);
    all.erase(it);
    doomed.reset();
    return true;
}

bool AssetStore::Owns(const Object* asset) {
    if (asset == nullptr) return false;
    auto& all = Assets();
    auto it = all.find(asset->GetInstanceID());
    return it != all.end() && it->second.get() == asset;
}

std::size_t AssetStore::Count() { return Assets().size(); }

std::vector<Object*> AssetStore::LiveOfType(const TypeInfo& type) {
    std::vector<Object*> out;
    for (auto& [id, obj] : Assets()) {
        if (obj->GetType().IsA(type)) out.push_back(obj.get());
    }
    return out;
}

int AssetStore::DestroyUnused() {
    int destroyed = 0;
    for (bool any = true; any;) {
        any = false;
        std::unordered_map<const Object*, long> held;
        AssetBundle::CountHeldAssets(held);
        std::vector<int> unused;  // by id: destroying one asset may destroy others it owns
        for (auto& [id, obj] : Assets()) {
            if (obj->GetType().IsA(AssetBundle::StaticType())) continue;
            if (HasHideFlag(obj->hideFlags(), HideFlags::DontUnloadUnusedAsset)) continue;
            // The object's own share of its anchor, plus the bundles' handles: nothing else holds it.
            const long handles = obj->Anchor().use_count() - 1;
            auto it = held.find(obj.get());
            if (handles - (it != held.end() ? it->second : 0) <= 0) unused.push_back(id);
        }
        for (int id : unused) {
            auto it = Assets().find(id);
            if (it != Assets().end() && Destroy(it->second.get())) ++destroyed, any = true;
        }
    }
    return destroyed;
}

void AssetStore::DestroyAll() {
    auto all = std::move(Assets());
    Assets().clear();
    all.clear();
}

}  // namespace engine
