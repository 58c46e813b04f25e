/*
 * Supplies the parts of the icon cache that are specific to CullingSprite: the public calls reject
 * a null or destroyed graphic and pass on to the shared cache logic, and the overrides say how a
 * graphic is hidden, shown and given its sprite.
 */
#include "resources/CullingSpriteCache.h"

#include <memory>
#include <stdexcept>


void CullingSpriteCache::SetImage(CullingSprite* cullingSprite, const std::optional<std::string>& iconUrl, SizeCallback callback) {
    if (cullingSprite == nullptr || cullingSprite->IsDestroyed()) {
        throw std::invalid_argument("CullingSpriteCache.SetImage: the culling sprite is null");
    }
    SetTarget(*cullingSprite, iconUrl, std::move(callback));
}

void CullingSpriteCache::ClearCullingSprite(CullingSprite* cullingSprite) {
    if (cullingSprite == nullptr || cullingSprite->IsDestroyed()) {
        throw std::invalid_argument("CullingSpriteCache.ClearCullingSprite: the culling sprite is null");
    }
    Clear(*cullingSprite);
    LeaveEntry(*cullingSprite);
}

void CullingSpriteCache::Hide(CullingSprite& target) {
    // Disabling matters as much as clearing: an enabled CullingSprite without a sprite draws a
    // plain quad.
    target.SetEnabled(false);
    target.SetSprite(nullptr);
}

void CullingSpriteCache::Show(CullingSprite& target, engine::Sprite& sprite) {
    target.SetSprite(&sprite);
    target.SetEnabled(true);
}

engine::Ref<engine::Sprite> CullingSpriteCache::MakeSprite(engine::Texture2D& texture) {
    // Clamping makes the edge pixels repeat where the window reaches past the picture.
    texture.SetWrapMode(engine::TextureWrapMode::Clamp);
    return WholeTextureSprite(texture);
}
