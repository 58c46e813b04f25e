// Icons for the engine's image components: each icon path (a bundle holding one texture) is loaded
// once through the resource registry and shown as one shared sprite in every image set to it.
// See IconSpriteCache.h for the rules both icon caches share. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "core/Singleton.h"
#include "engine/Image.h"
#include "engine/Type.h"
#include "resources/IconSpriteCache.h"

namespace Framework {

// One icon of DynImageCache: its resource once loaded, the shared sprite, the path and the images.
using DynImageResource = IconSpriteEntry<engine::Image>;

class DynImageCache : public Singleton<DynImageCache>, public IconSpriteCache<engine::Image> {
    KIV_TYPE(DynImageCache, Singleton<DynImageCache>, "Framework.DynImageCache")

    DynImageCache() = default;

    // Shows the icon at `iconUrl` in `image`; the callback is told the texture's width and height
    // in pixels when the icon is shown (at once when it is cached). An empty or missing path
    // clears the image. A null image raises std::invalid_argument.
    void SetImage(engine::Image* image, const std::optional<std::string>& iconUrl, SizeCallback callback = nullptr);
    // Disables the image, clears its override sprite and sprite and takes it out of its entry.
    void ClearImage(engine::Image* image);

    std::string ToString() const { return GetType().FullName(); }

protected:
    void Hide(engine::Image& image) override;
    void Clear(engine::Image& image) override;
    void Show(engine::Image& image, engine::Sprite& sprite) override;
    engine::Ref<engine::Sprite> MakeSprite(engine::Texture2D& texture) override;
    const char* CacheName() const override { return "DynImageCache"; }
};

}  // namespace Framework
