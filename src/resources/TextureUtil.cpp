/*
 * Saves, scales and blends textures on the processor. Scaling and drawing go pixel by pixel and
 * call Apply once, after the last SetPixel. Arguments are checked before any texture is touched,
 * so a refused call changes nothing. Ownership differs: saving consumes its texture, scaling gives
 * a new one to the asset store, and drawing changes the target in place.
 */
#include "resources/TextureUtil.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/AssetStore.h"
#include "resources/FileUtils.h"

namespace Framework {

void TextureUtil::SaveTextureToPath(engine::Texture2D* tex2D, const std::string& savePath) {
    if (tex2D == nullptr || tex2D->IsDestroyed()) throw std::invalid_argument("TextureUtil.SaveTextureToPath: the texture is null");
    std::vector<std::uint8_t> bytes = tex2D->EncodeToJPG();
    // The caller handed the texture over: it goes whether or not the file could be written.
    engine::Object::Destroy(tex2D);
    if (bytes.empty()) throw std::runtime_error("TextureUtil.SaveTextureToPath: the texture does not encode as JPEG: " + savePath);
    FileUtils::WriteFile(std::span<const std::uint8_t>(bytes), savePath);
}

engine::Texture2D* TextureUtil::ScaleTexture(engine::Texture2D* source, int targetWidth, int targetHeight) {
    if (source == nullptr || source->IsDestroyed()) throw std::invalid_argument("TextureUtil.ScaleTexture: the source is null");
    // The lower bound of 1 also keeps the divisions by w and h below defined.
    if (targetWidth < 1 || targetHeight < 1 || targetWidth > engine::Texture2D::kMaxSize ||
        targetHeight > engine::Texture2D::kMaxSize) {
        throw std::invalid_argument("TextureUtil.ScaleTexture: the size " + std::to_string(targetWidth) + "x" +
                                    std::to_string(targetHeight) + " is out of range");
    }
    auto scaled = std::make_unique<engine::Texture2D>(targetWidth, targetHeight, source->format());
    const float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            // x / w stays below 1: a target 4 pixels wide samples the source at 0, 0.25, 0.5 and
            // 0.75 of its width.
            scaled->SetPixel(x, y, source->GetPixelBilinear(static_cast<float>(x) / w, static_cast<float>(y) / h));
        }
    }
    scaled->Apply();
    return engine::AssetStore::Add(std::move(scaled)).Get();
}

void TextureUtil::DrawTexture(engine::Texture2D* source, engine::Texture2D* target, int startPosX, int startPosY) {
    if (source == nullptr || source->IsDestroyed()) throw std::invalid_argument("TextureUtil.DrawTexture: the source is null");
    if (target == nullptr || target->IsDestroyed()) throw std::invalid_argument("TextureUtil.DrawTexture: the target is null");
    for (int j = 0; j < source->height(); ++j) {
        for (int i = 0; i < source->width(); ++i) {
            // Added as long long because a start near the int limit would overflow: 2147483647 + 1
            // becomes 2147483648 here and is skipped as outside.
            const long long x = static_cast<long long>(startPosX) + i, y = static_cast<long long>(startPosY) + j;
            // Clips per pixel: with startPosX -2, source columns 0 and 1 are skipped and column 2
            // lands at 0. Past this test the casts back to int lose nothing.
            if (x < 0 || y < 0 || x >= target->width() || y >= target->height()) continue;
            const engine::Color s = source->GetPixel(i, j);
            const engine::Color t = target->GetPixel(static_cast<int>(x), static_cast<int>(y));
            // With alpha 0.25, a source red of 0.8 over a target red of 0.4 gives 0.2 + 0.3 = 0.5.
            // The target's own alpha plays no part.
            const float a = s.a;
            target->SetPixel(static_cast<int>(x), static_cast<int>(y),
                             {s.r * a + t.r * (1 - a), s.g * a + t.g * (1 - a), s.b * a + t.b * (1 - a), 1.0f});
        }
    }
    target->Apply();
}

}  // namespace Framework
