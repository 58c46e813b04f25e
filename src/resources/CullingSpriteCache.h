// Icons for culling sprites: the twin of DynImageCache (see IconSpriteCache.h) whose elements are
// CullingSprite graphics. The texture is set to clamp and the sprite keeps the engine's defaults
// but for its pivot (0, 0). Main thread only.
#pragma once

#include <optional>
#include <string>

#include "core/Singleton.h"
#include "engine/Type.h"
#include "resources/CullingSprite.h"
#include "resources/IconSpriteCache.h"

// One icon of CullingSpriteCache.
using CullingSpriteResource = Framework::IconSpriteEntry<CullingSprite>;

class CullingSpriteCache : public Framework::Singleton<CullingSpriteCache>, public Framework::IconSpriteCache<CullingSprite> {
    KIV_TYPE(CullingSpriteCache, Framework::Singleton<CullingSpriteCache>, "CullingSpriteCache")

    CullingSpriteCache() = default;

    // As DynImageCache.SetImage, for a culling sprite. A null graphic raises std::invalid_argument.
    void SetImage(CullingSprite* cullingSprite, const std::optional<std::string>& iconUrl, SizeCallback callback = nullptr);
    // Disables the graphic, clears its sprite and takes it out of its entry.
    void ClearCullingSprite(CullingSprite* cullingSprite);

    std::string ToString() const { return GetType().FullName(); }

protected:
    void Hide(CullingSprite& target) override;
    void Clear(CullingSprite& target) override { Hide(target); }
    void Show(CullingSprite& target, engine::Sprite& sprite) override;
    engine::Ref<engine::Sprite> MakeSprite(engine::Texture2D& texture) override;
    const char* CacheName() const override { return "CullingSpriteCache"; }
};
