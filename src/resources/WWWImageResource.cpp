#include "resources/WWWImageResource.h"

#include "engine/AssetStore.h"

namespace Framework {

WWWImageResource::~WWWImageResource() { DropTexture(); }

void WWWImageResource::SetTexture(engine::Ref<engine::Texture2D> texture) {
    if (tex2D_ == texture) return;
    DropTexture();
    tex2D_ = std::move(texture);
}

void WWWImageResource::DropTexture() {
    // Pictures are not shared with anything else, so the texture goes with its resource.
    if (engine::Texture2D* tex = tex2D_.Get()) engine::AssetStore::Destroy(tex);
    tex2D_.Reset();
}

void WWWImageResource::Destroy() {
    if (isDestroy_) return;
    isDestroy_ = true;
    DropTexture();
}

}  // namespace Framework
