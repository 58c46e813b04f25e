// Picture files from arbitrary bytes through both decoders: the texture decoder of bundles and
// downloads (PNG, JPEG, TGA, BMP, GIF) and the first-frame GIF decoder of URL images. A texture
// within the pixel budget or a failure, never a crash or a huge allocation.
#include "FuzzSupport.h"
#include "engine/AssetStore.h"
#include "engine/Texture.h"
#include "resources/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::QuietEngine();
    const auto file = kivfuzz::Bytes(data, size);
    std::string error;
    engine::Texture2D texture;
    if (texture.LoadImage(file, &error)) {
        if (static_cast<long long>(texture.width()) * texture.height() > engine::Texture2D::kMaxDecodedPixels) __builtin_trap();
        (void)texture.GetPixel(texture.width() - 1, texture.height() - 1);
    }
    if (auto frame = Framework::GifDecoder::FirstFrame(file, &error)) {
        if (static_cast<long long>(frame->width()) * frame->height() > engine::Texture2D::kMaxDecodedPixels) __builtin_trap();
    }
    engine::AssetStore::DestroyAll();
    return 0;
}
