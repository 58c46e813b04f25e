/*
 * Shares one sprite per icon path among all targets that ask for that path. SetTarget joins a
 * target to the path's entry and either shows the finished sprite or requests the load;
 * OnIconResLoaded takes the answer, makes the sprite and serves the waiting targets;
 * ReleaseAllUnused drops entries that no live target uses. An entry's user list and _useFlags have
 * to change together, since they record the same membership from two sides, and a target belongs
 * to one entry at most.
 */
#include "resources/IconSpriteCache.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "resources/CullingSprite.h"
#include "resources/ResourceType.h"

namespace Framework {

// Moves the target to the entry of iconUrl, creating the entry if needed; a missing or empty path
// clears the target instead. When a target joins an entry whose sprite is ready, the callback runs
// before this returns; otherwise it is stored under the target's id until the load succeeds.
template <class Target>
void IconSpriteCache<Target>::SetTarget(Target& target, const std::optional<std::string>& iconUrl, SizeCallback callback) {
    if (!iconUrl || iconUrl->empty()) {
        Clear(target);
        LeaveEntry(target);
        return;
    }
    const int id = target.GetInstanceID();
    if (auto it = _useFlags.find(id); it != _useFlags.end()) {
        if (it->second->url == *iconUrl) {
            // Already this icon: nothing changes, unless its load failed, which is asked for again.
            if (it->second->failed) Request(*iconUrl);
            return;
        }
        // Going from icon A to icon B, the target leaves A first, so a late answer for A no longer
        // finds it and cannot cover B.
        LeaveEntry(target);
    }
    // Keeps the previous icon from staying visible while the new one loads.
    Hide(target);
    if (auto found = _resDict.find(*iconUrl); found != _resDict.end()) {
        std::shared_ptr<Entry> entry = found->second;
        entry->users.push_back({id, engine::Ref<Target>(&target)});
        _useFlags[id] = entry;
        if (entry->res && entry->sprite) {
            Show(target, *entry->sprite);
            if (callback) TellSize(callback, *entry->sprite);
        } else {
            if (callback) _reqCallbacks[id] = std::move(callback);
            // After a failure no load is under way, so joining has to start one; its answer serves
            // the users already waiting as well.
            if (entry->failed) Request(*iconUrl);
        }
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->url = *iconUrl;
    entry->users.push_back({id, engine::Ref<Target>(&target)});
    _useFlags[id] = entry;
    if (callback) _reqCallbacks[id] = std::move(callback);
    _resDict[*iconUrl] = entry;
    // Requested last, when the entry, its user and the callback are in place: OnIconResLoaded
    // ignores a path it cannot find, so even an answer given inside this call is handled.
    Request(*iconUrl);
}

template <class Target>
void IconSpriteCache<Target>::Request(const std::string& url) {
    // Cleared before the request, so that a failure reported during the call is not wiped out
    // afterwards.
    if (auto it = _resDict.find(url); it != _resDict.end()) it->second->failed = false;
    ResourceCache::Instance().GetResource(url, Handler(), ResourceType::ASSET_BUNDLE, false);
}

template <class Target>
void IconSpriteCache<Target>::LeaveEntry(Target& target) {
    const int id = target.GetInstanceID();
    _reqCallbacks.erase(id);
    auto it = _useFlags.find(id);
    if (it == _useFlags.end()) return;
    auto& users = it->second->users;
    // users is reached through the map element at it, so that element is erased only after the
    // list has been changed.
    users.erase(std::remove_if(users.begin(), users.end(), [id](const auto& u) { return u.id == id; }), users.end());
    _useFlags.erase(it);
}

template <class Target>
void IconSpriteCache<Target>::PruneDestroyedUsers(Entry& entry) {
    auto& users = entry.users;
    // A destroyed target can no longer be asked for its id, which is why the user record keeps a
    // copy. The maps are cleaned first, while the records with those ids still exist.
    for (const auto& u : users) {
        if (u.target) continue;
        _useFlags.erase(u.id);
        _reqCallbacks.erase(u.id);
    }
    users.erase(std::remove_if(users.begin(), users.end(), [](const auto& u) { return !u.target; }), users.end());
}

template <class Target>
engine::Ref<engine::Sprite> IconSpriteCache<Target>::WholeTextureSprite(engine::Texture2D& texture) {
    const engine::Rect whole{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())};
    auto sprite = engine::Sprite::Create(texture.GetName(), engine::Ref<engine::Texture2D>(&texture), whole, {0, 0}, 100.0f);
    if (!sprite) return nullptr;
    return engine::AssetStore::Add(std::move(sprite));
}

// Reports the size of the texture in pixels, or 0 by 0 for a sprite without a texture.
template <class Target>
void IconSpriteCache<Target>::TellSize(const SizeCallback& callback, const engine::Sprite& sprite) {
    const engine::Texture2D* texture = sprite.texture().Get();
    const float w = texture != nullptr ? static_cast<float>(texture->width()) : 0.0f;
    const float h = texture != nullptr ? static_cast<float>(texture->height()) : 0.0f;
    callback(w, h);
}

// Handles an answer from the registry. A failure keeps the users and their callbacks for the next
// attempt. If the asset is no texture or no sprite can be made of it, the entry is marked failed
// before the throw and holds no reference.
template <class Target>
void IconSpriteCache<Target>::OnIconResLoaded(std::shared_ptr<Resource> res) {
    if (!res) return;
    auto found = _resDict.find(res->ResPath());
    // Released meanwhile: the finished load is nobody's business here any more.
    if (found == _resDict.end()) return;
    std::shared_ptr<Entry> entry = found->second;
    if (entry->res) return;  // already shown from an earlier answer
    if (!res->IsSuccess()) {
        entry->failed = true;
        return;
    }
    engine::Ref<engine::Texture2D> texture = res->GetMainAsset().As<engine::Texture2D>();
    if (!texture) {
        // Nothing is taken from it, so the entry stays as after a failed load.
        entry->failed = true;
        throw std::runtime_error(std::string(CacheName()) + ": the main asset of " + res->ResPath() + " is not a texture");
    }
    engine::Ref<engine::Sprite> sprite = MakeSprite(*texture);
    if (!sprite) {
        entry->failed = true;
        throw std::runtime_error(std::string(CacheName()) + ": no sprite can be made of " + res->ResPath());
    }
    // Set only once the sprite exists, because a set res marks the entry as loaded; the Retain is
    // paired with the Release in ReleaseAllUnused.
    entry->res = res;
    res->Retain();
    entry->sprite = sprite;
    // A copy: a callback may set or clear other elements meanwhile.
    const auto users = entry->users;
    for (const auto& user : users) {
        auto flag = _useFlags.find(user.id);
        // A user that moved to another path still has a flag, so the entry is compared as well as
        // the id.
        if (flag == _useFlags.end() || flag->second != entry) continue;  // left during an earlier callback
        Target* target = user.target.Get();
        if (target == nullptr) continue;
        Show(*target, *sprite);
        auto cb = _reqCallbacks.find(user.id);
        if (cb == _reqCallbacks.end()) continue;
        // Taken out of the map before the call, so it runs once and may itself call SetImage,
        // which can store a new callback under the same id.
        SizeCallback callback = std::move(cb->second);
        _reqCallbacks.erase(cb);
        try {
            TellSize(callback, *sprite);
        } catch (const std::exception& e) {
            // One broken callback must not leave the later users blank.
            CLogger::LogError(std::string(CacheName()) + ": the size callback of " + entry->url + " failed: " + e.what());
        }
    }
    PruneDestroyedUsers(*entry);
}

template <class Target>
void IconSpriteCache<Target>::ReleaseAllUnused() {
    for (auto& [url, entry] : _resDict) {
        PruneDestroyedUsers(*entry);
        if (!entry->users.empty()) continue;
        if (entry->res) {
            // The sprite is made from the resource's texture, so it goes before the reference is
            // given back.
            SceneNodeUtil::Destroy(entry->sprite.Get());
            entry->res->Release();
            entry->res.reset();
            entry->sprite.Reset();
        } else {
            // Without a loaded resource there is nothing to release, only the handler to take off:
            // the same object and method pair that Request passed.
            ResourceCache::Instance().RemoveListener(url, Handler());
        }
        // Erasing here would invalidate the loop's iterator, so the paths are collected and erased
        // afterwards.
        _toDelete.push_back(url);
    }
    for (const auto& url : _toDelete) _resDict.erase(url);
    _toDelete.clear();
}

// The member bodies are in this source file only, so other files can link just the types
// instantiated here; a further target type needs its own line.
template class IconSpriteCache<engine::Image>;
template class IconSpriteCache<CullingSprite>;

}  // namespace Framework
