// The shared core of the two icon sprite caches (DynImageCache for images, CullingSpriteCache for
// culling sprites): one entry per icon path, loaded once through the resource registry, one
// shared sprite made of its texture and put into every display element ("user") of that path.
// The caches differ only in how a user is hidden and shown and how the sprite is made.
//
// Entries stay cached after their last user leaves, until ReleaseAllUnused. A failed load leaves
// its entry with its users and stored callbacks, marked failed: the next SetImage of that path
// asks the registry again (the registry drops failed resources, so that is a new load). A user
// that was destroyed meanwhile no longer counts and is never called back. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"

namespace Framework {

// One icon path and the elements that show or wait for it, in the order they joined.
template <class Target>
struct IconSpriteEntry {
    struct User {
        int id;
        engine::Ref<Target> target;
    };
    std::shared_ptr<Resource> res;  // set once loaded; the entry then holds one reference on it
    engine::Ref<engine::Sprite> sprite;
    std::string url;
    std::vector<User> users;
    bool failed = false;  // the last load failed; the next SetImage of the path retries it
};

template <class Target>
class IconSpriteCache {
public:
    using SizeCallback = std::function<void(float, float)>;
    using Entry = IconSpriteEntry<Target>;

    virtual ~IconSpriteCache() = default;

    // Drops every entry without (live) users: a loaded one destroys its sprite and gives its
    // reference back; a loading one takes the cache's handler off the registry's listeners.
    void ReleaseAllUnused();
    // Completion handler given to the registry.
    void OnIconResLoaded(std::shared_ptr<Resource> res);

    // Forgets every entry without touching resources or sprites (between in-process runs, whose
    // registry and assets are reset too).
    void ResetForTesting() {
        _resDict.clear();
        _useFlags.clear();
        _reqCallbacks.clear();
    }
    // Test access.
    std::size_t EntryCount() const { return _resDict.size(); }
    const Entry* FindEntry(const std::string& url) const {
        auto it = _resDict.find(url);
        return it == _resDict.end() ? nullptr : it->second.get();
    }

protected:
    IconSpriteCache() = default;

    void SetTarget(Target& target, const std::optional<std::string>& iconUrl, SizeCallback callback);
    // Leaves the target's entry (the entry itself stays).
    void LeaveEntry(Target& target);

    // Disables the target and clears its sprite.
    virtual void Hide(Target& target) = 0;
    // Hides the target and clears whatever else a cleared element loses (ClearImage).
    virtual void Clear(Target& target) = 0;
    // Puts the sprite in and enables the target.
    virtual void Show(Target& target, engine::Sprite& sprite) = 0;
    // The shared sprite of a loaded icon texture.
    virtual engine::Ref<engine::Sprite> MakeSprite(engine::Texture2D& texture) = 0;
    // A sprite over the whole texture with pivot (0, 0) at 100 pixels per unit, or none.
    static engine::Ref<engine::Sprite> WholeTextureSprite(engine::Texture2D& texture);
    // For error texts.
    virtual const char* CacheName() const = 0;

private:
    ResourceListener::CompleteHandler Handler() {
        return ResourceListener::CompleteHandler(this, &IconSpriteCache::OnIconResLoaded);
    }
    void Request(const std::string& url);
    static void TellSize(const SizeCallback& callback, const engine::Sprite& sprite);
    void PruneDestroyedUsers(Entry& entry);

    std::unordered_map<std::string, std::shared_ptr<Entry>> _resDict;
    std::unordered_map<int, std::shared_ptr<Entry>> _useFlags;  // by the user's instance id
    std::unordered_map<int, SizeCallback> _reqCallbacks;
    std::vector<std::string> _toDelete;
};

}  // namespace Framework
