// Owner of every asset object: textures, text assets, clips, materials, sprites, prefabs and the
// bundles themselves. Everyone else holds assets through engine::Ref, so destroying an asset here
// makes every handle to it read as destroyed. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace engine {

class AssetStore {
public:
    // Takes ownership and hands back the handle.
    template <class T>
    static Ref<T> Add(std::unique_ptr<T> asset) {
        T* raw = asset.get();
        Adopt(std::unique_ptr<Object>(std::move(asset)));
        return Ref<T>(raw);
    }

    // Destroys an asset the store owns; false (and nothing happens) for anything else.
    static bool Destroy(const Object* asset);
    static bool Owns(const Object* asset);
    static std::size_t Count();

    // Live assets of type T (derived types included), oldest first.
    template <class T>
    static std::vector<Ref<T>> FindAll() {
        std::vector<Ref<T>> out;
        for (Object* o : LiveOfType(T::StaticType())) out.emplace_back(static_cast<T*>(o));
        return out;
    }

    // Destroys every asset that nothing outside its bundle holds a handle to (bundles themselves
    // stay: they are unloaded on request), over as many passes as freeing one asset's own handles
    // needs. Returns how many went. A bundle loads such an asset again when asked.
    static int DestroyUnused();

    // Destroys everything (shutdown and between tests).
    static void DestroyAll();

private:
    static void Adopt(std::unique_ptr<Object> asset);
    static std::vector<Object*> LiveOfType(const TypeInfo& type);
};

}  // namespace engine
