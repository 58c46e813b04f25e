/*
 * Supplies the parts of the icon cache that are specific to engine::Image: SetImage and ClearImage
 * reject a null or destroyed image and pass on to the shared cache logic, which uses the overrides
 * here to hide, show and clear images and to build their sprites.
 */
#include "resources/DynImageCache.h"

#include <memory>
#include <stdexcept>


namespace Framework {

void DynImageCache::SetImage(engine::Image* image, const std::optional<std::string>& iconUrl, SizeCallback callback) {
    if (image == nullptr || image->IsDestroyed()) throw std::invalid_argument("DynImageCache.SetImage: the image is null");
    SetTarget(*image, iconUrl, std::move(callback));
}

void DynImageCache::ClearImage(engine::Image* image) {
    if (image == nullptr || image->IsDestroyed()) throw std::invalid_argument("DynImageCache.ClearImage: the image is null");
    Clear(*image);
    LeaveEntry(*image);
}

void DynImageCache::Hide(engine::Image& image) {
    image.SetEnabled(false);
    image.SetSprite(nullptr);
}

void DynImageCache::Clear(engine::Image& image) {
    image.SetEnabled(false);
    // Hide leaves the override sprite alone; only a full clear removes it, so that no picture set
    // over the icon remains.
    image.SetOverrideSprite(nullptr);
    image.SetSprite(nullptr);
}

void DynImageCache::Show(engine::Image& image, engine::Sprite& sprite) {
    // The sprite is set first, so the image is not enabled with an old or empty one.
    image.SetSprite(&sprite);
    image.SetEnabled(true);
}

engine::Ref<engine::Sprite> DynImageCache::MakeSprite(engine::Texture2D& texture) { return WholeTextureSprite(texture); }

}  // namespace Framework
