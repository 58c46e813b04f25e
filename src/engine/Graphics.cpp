#include "engine/Graphics.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Material.h"
#include "engine/RenderLog.h"
#include "engine/RenderTexture.h"
#include "engine/ScreenBuffer.h"
#include "engine/Texture.h"

namespace engine {

namespace {

bool Alive(const Object* o) { return o != nullptr && !o->IsDestroyed(); }

std::string ContentOf(const Texture* texture) {
    if (texture == nullptr) return "none";
    if (!texture->contentTag().empty()) return texture->contentTag();
    return RenderLog::Describe(texture);
}

// Nearest texel of the source for each destination pixel.
void CopyPixels(Texture* source, PixelBuffer& to) {
    if (to.empty()) return;
    auto* fromTarget = dynamic_cast<RenderTexture*>(source);
    auto* fromPicture = dynamic_cast<Texture2D*>(source);
    const PixelBuffer* buffer = fromTarget != nullptr ? &fromTarget->pixels() : nullptr;
    const int sw = buffer != nullptr ? buffer->width() : fromPicture != nullptr ? fromPicture->width() : 0;
    const int sh = buffer != nullptr ? buffer->height() : fromPicture != nullptr ? fromPicture->height() : 0;
    if (sw <= 0 || sh <= 0) return;
    const long long w = to.width(), h = to.height();
    for (long long y = 0; y < h; ++y) {
        const int sy = static_cast<int>(y * sh / h);
        for (long long x = 0; x < w; ++x) {
            const int sx = static_cast<int>(x * sw / w);
            to.Set(static_cast<int>(x), static_cast<int>(y), buffer != nullptr ? buffer->Get(sx, sy) : fromPicture->GetPixel(sx, sy));
        }
    }
}

void Run(Texture* source, RenderTexture* destination, Material* material, int pass, std::span<const Vector2> offsets) {
    if (!Alive(source)) source = nullptr;
    if (!Alive(destination)) destination = nullptr;
    if (!Alive(material)) material = nullptr;
    if (material != nullptr) material->SetMainTexture(Ref<Texture>(source));
    RenderTexture::SetActive(destination);

    RenderLogEntry e;
    e.kind = RenderLogEntry::Kind::Blit;
    e.source = RenderLog::Describe(source);
    if (source == nullptr) e.source = "none";
    e.destination = RenderLog::Describe(destination);
    if (material != nullptr) {
        e.material = material->GetName().empty() ? material->shaderName() : material->GetName();
        e.pass = pass;
        e.properties = material->Snapshot();
    }
    e.offsets.assign(offsets.begin(), offsets.end());
    RenderLog::Add(std::move(e));

    std::string tag = material != nullptr ? "pass " + std::to_string(pass) + " of " + ContentOf(source) : ContentOf(source);
    // In place, the pixels stay as they are.
    if (destination == nullptr || destination != source) {
        CopyPixels(source, destination != nullptr ? destination->pixels() : ScreenBuffer::pixels());
    }
    if (destination != nullptr) {
        destination->SetContentTag(std::move(tag));
    } else {
        ScreenBuffer::SetContentTag(std::move(tag));
    }
}

}  // namespace

void Graphics::Blit(Texture* source, RenderTexture* destination) { Run(source, destination, nullptr, -1, {}); }

void Graphics::Blit(Texture* source, RenderTexture* destination, Material* material, int pass) {
    Run(source, destination, material, pass, {});
}

void Graphics::BlitMultiTap(Texture* source, RenderTexture* destination, Material* material,
                            std::span<const Vector2> offsets) {
    Run(source, destination, material, 0, offsets);
}

}  // namespace engine
