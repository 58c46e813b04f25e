#include "engine/AssetStore.h"

#include <map>

namespace engine {

namespace {
// Keyed by instance id, so enumeration follows creation order.
std::map<int, std::unique_ptr<Object>>& Assets() {
    static std::map<int, std::unique_ptr<Object>> assets;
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
