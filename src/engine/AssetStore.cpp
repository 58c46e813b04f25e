#include "engine/AssetStore.h"

#include <map>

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

void AssetStore::DestroyAll() {
    auto all = std::move(Assets());
    Assets().clear();
    all.clear();
}

}  // namespace engine
