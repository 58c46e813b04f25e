/*
 * Copies one texture's pixels into a render texture or, when the destination is null, into the
 * screen buffer, on the CPU. The public calls all funnel into one routine, which binds the source
 * to the material, makes the destination active, logs the blit, copies the pixels and then tags
 * the target with a text telling how its content came about. A material never changes the copied
 * pixels: its effect shows only in the log entry and the tag.
 */
#include "engine/Graphics.h"

#include <cstdint>
#include <cstring>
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

// Reusing the source's own tag makes chained blits nest: a texture tagged "pass 0 of A", blitted
// with pass 1, yields "pass 1 of pass 0 of A".
std::string ContentOf(const Texture* texture) {
    if (texture == nullptr) return "none";
    if (!texture->contentTag().empty()) return texture->contentTag();
    return RenderLog::Describe(texture);
}

// Nearest texel of the source for each destination pixel. Both stores hold RGBA8 rows from the
// bottom, so texels are copied as bytes (a whole store at once when the sizes match): blits run
// every frame for each camera effect.
void CopyPixels(Texture* source, PixelBuffer& to) {
    if (to.empty()) return;
    auto* fromTarget = dynamic_cast<RenderTexture*>(source);
    auto* fromPicture = dynamic_cast<Texture2D*>(source);
    const PixelBuffer* buffer = fromTarget != nullptr ? &fromTarget->pixels() : nullptr;
    const int sw = buffer != nullptr ? buffer->width() : fromPicture != nullptr ? fromPicture->width() : 0;
    const int sh = buffer != nullptr ? buffer->height() : fromPicture != nullptr ? fromPicture->height() : 0;
    // A null source, or a texture of neither kind, has size 0 here and leaves the destination
    // untouched.
    if (sw <= 0 || sh <= 0) return;
    const std::uint8_t* from = buffer != nullptr ? buffer->data() : fromPicture->GetRawTextureData().data();
    std::uint8_t* into = to.data();
    // 64-bit sizes keep the products below from overflowing int.
    const long long w = to.width(), h = to.height();
    if (w == sw && h == sh) {
        std::memcpy(into, from, static_cast<std::size_t>(w * h) * 4);
        return;
    }
    for (long long y = 0; y < h; ++y) {
        // Integer division rounds down, so sy stays below sh: 4 rows into 2 reads rows 0 and 2,
        // and 2 into 4 reads 0, 0, 1, 1.
        const long long sy = y * sh / h;
        const std::uint8_t* row = from + static_cast<std::size_t>(sy * sw) * 4;
        std::uint8_t* out = into + static_cast<std::size_t>(y * w) * 4;
        for (long long x = 0; x < w; ++x) std::memcpy(out + x * 4, row + (x * sw / w) * 4, 4);
    }
}

void Run(Texture* source, RenderTexture* destination, Material* material, int pass, std::span<const Vector2> offsets) {
    // Destroyed objects count as null from here on, so a destroyed destination means the screen.
    if (!Alive(source)) source = nullptr;
    if (!Alive(destination)) destination = nullptr;
    if (!Alive(material)) material = nullptr;
    // Must precede Snapshot, so that the logged properties are taken with this source bound.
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

    // Built before the target's tag is replaced, since an in-place blit reads its old tag from the
    // same object.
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
    // The offsets go only into the log entry; the pass is always 0.
    Run(source, destination, material, 0, offsets);
}

}  // namespace engine
