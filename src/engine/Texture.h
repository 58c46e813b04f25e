// Textures: a base with the size every texture kind shares, and Texture2D with a pixel buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

// How texture coordinates outside 0..1 read.
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
// How a texture is sampled between texels and between mip levels.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture : public Object {
    KIV_TYPE(Texture, Object, "Engine.Texture")

    Texture() = default;
    explicit Texture(std::string name) : Object(std::move(name)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(TextureWrapMode mode) { wrapMode_ = mode; }
    FilterMode filterMode() const { return filterMode_; }
    void SetFilterMode(FilterMode mode) { filterMode_ = mode; }

    // What the texture shows, as the render log names it: "camera:<name>" after a camera rendered
    // into it, "pass <n> of <tag>" after a blit through a material, the source's tag after a copy
    // or a pixel read; empty for a texture nothing rendered into.
    const std::string& contentTag() const { return contentTag_; }
    void SetContentTag(std::string tag) { contentTag_ = std::move(tag); }

protected:
    void DestroyRequested(bool immediate) override;

    int width_ = 0;
    int height_ = 0;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
    FilterMode filterMode_ = FilterMode::Bilinear;
    std::string contentTag_;
};

enum class TextureFormat { RGBA32, RGB24 };

// A 2D texture holding RGBA8 pixels in memory, rows bottom-up: pixel (0, 0) is the lower-left
// corner. An RGB24 texture keeps alpha at 1. Reads outside the texture clamp to the edge.
class Texture2D : public Texture {
    KIV_TYPE(Texture2D, Texture, "Engine.Texture2D")

    // Largest width or height accepted from a file or a caller.
    static constexpr int kMaxSize = 16384;
    // The pixel budget of every decoded picture (bundle textures, downloaded and URL images, GIF
    // frames): 4096 x 4096 pixels, 64 MiB of RGBA. A file that claims more fails to load.
    static constexpr long long kMaxDecodedPixels = 4096LL * 4096LL;

    Texture2D() = default;
    // Transparent black (RGBA32) or opaque black (RGB24). A size outside 1..kMaxSize gives an
    // empty 0 x 0 texture and an error log line.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    TextureFormat format() const { return format_; }
    // Whether the texture keeps a chain of mip levels (only counted: sampling reads level 0).
    bool mipChain() const { return mipChain_; }
    int mipmapCount() const;

    // Decodes a PNG, JPEG, TGA or BMP file into this texture, replacing size and pixels (RGB24 for
    // files without alpha, else RGBA32). False, with the texture unchanged and `error` set, for
    // anything that does not decode, claims more than kMaxDecodedPixels, or is too short to hold
    // the pixels its header claims.
    bool LoadImage(std::span<const std::uint8_t> file, std::string* error = nullptr);

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);  // ignored outside the texture
    // Bilinear sample at normalised coordinates, texel centres at (i + 0.5) / size.
    Color GetPixelBilinear(float u, float v) const;
    // Every pixel, row by row from the bottom.
    std::vector<Color> GetPixels() const;
    // False (nothing changed) when the count does not match width x height.
    bool SetPixels(std::span<const Color> colors);

    // RGBA8, 4 bytes a pixel, rows bottom-up.
    const std::vector<std::uint8_t>& GetRawTextureData() const { return pixels_; }
    bool LoadRawTextureData(std::span<const std::uint8_t> rgba);

    // Copies the pixels of `source` (whole pixels: corner and size truncated) from the active render
    // target, or from the screen's frame buffer when none is active, into this texture with the
    // rectangle's lower-left pixel at (destX, destY). Pixels of the rectangle that lie outside the
    // source are not read (a warning names the rectangle); writes outside this texture are ignored.
    // The texture takes the source's content tag, and the rectangle read as readRect(); the read
    // goes into the render log.
    void ReadPixels(Rect source, int destX, int destY);
    // The rectangle of the last ReadPixels, in the source's pixels.
    Rect readRect() const { return readRect_; }

    // The pixels are the texture: uploading only counts (tests see that a reader applied).
    void Apply() { ++applyCount_; }
    int applyCount() const { return applyCount_; }

    // Packs the textures into this one as an atlas and returns each one's rectangle in atlas
    // coordinates (0..1), in the order given. Shelf packing, deterministic: textures are placed by
    // height, tallest first (ties in the given order), left to right on shelves laid bottom to
    // top, `padding` pixels apart. The atlas keeps its size when everything fits and otherwise
    // doubles its width, then its height, alternately, up to `maxSize`; when even that is too
    // small every texture is halved until they fit. The atlas then takes the size it needs,
    // rounded up to powers of two, and the pixels (resampled when halved). A null or empty texture
    // takes no room and gets an empty rectangle at the origin. When nothing makes them fit (too
    // many textures or too much padding) the atlas stays as it was and the result is empty, with an
    // error line.
    std::vector<Rect> PackTextures(const std::vector<Texture2D*>& textures, int padding, int maxSize = 2048);

    // Encoded files (top row first, as image files store them); empty on failure.
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

private:
    std::size_t Offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    }
    void Store(std::size_t offset, Color color);
    std::vector<std::uint8_t> TopRowFirst() const;

    TextureFormat format_ = TextureFormat::RGBA32;
    bool mipChain_ = false;
    int applyCount_ = 0;
    Rect readRect_{};
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
