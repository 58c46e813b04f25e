#include "engine/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "engine/AssetStore.h"
#include "engine/Debug.h"

namespace engine {

namespace {

std::uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN reads as 0
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

float ToFloat(std::uint8_t b) { return static_cast<float>(b) / 255.0f; }

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

void Texture::DestroyRequested(bool immediate) {
    // Assets are freed at once; a texture that the store does not own is only marked.
    if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
}

Texture2D::Texture2D(int width, int height, TextureFormat format) : format_(format) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        Debug::LogError("Texture2D: invalid size " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    if (format_ == TextureFormat::RGB24) {
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    }
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> file, std::string* error) {
    auto fail = [&](std::string text) {
        if (error != nullptr) *error = std::move(text);
        return false;
    };
    if (file.empty() || file.size() > static_cast<std::size_t>(INT32_MAX)) return fail("empty or oversized image file");
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data());
    const int len = static_cast<int>(file.size());
    int w = 0, h = 0, comp = 0;
    // Check the header first, so a hostile size never reaches the allocator.
    if (stbi_info_from_memory(data, len, &w, &h, &comp) == 0) {
        return fail(std::string("image does not decode: ") + stbi_failure_reason());
    }
    if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) {
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
    }
    stbi_uc* decoded = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (decoded == nullptr) return fail(std::string("image does not decode: ") + stbi_failure_reason());

    const std::size_t row = static_cast<std::size_t>(w) * 4;
    pixels_.resize(row * static_cast<std::size_t>(h));
    // Files store the top row first; the texture keeps the bottom row first.
    for (int y = 0; y < h; ++y) {
        std::copy_n(decoded + static_cast<std::size_t>(h - 1 - y) * row, row, pixels_.data() + static_cast<std::size_t>(y) * row);
    }
    stbi_image_free(decoded);
    width_ = w;
    height_ = h;
    format_ = (comp == 3 || comp == 1) ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    return true;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (pixels_.empty()) return Color::Clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = pixels_.data() + Offset(x, y);
    return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
}

void Texture2D::Store(std::size_t offset, Color c) {
    std::uint8_t* p = pixels_.data() + offset;
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = format_ == TextureFormat::RGB24 ? 255 : ToByte(c.a);
}

void Texture2D::SetPixel(int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Store(Offset(x, y), color);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (pixels_.empty() || !std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    const float fx = u * static_cast<float>(width_) - 0.5f;
    const float fy = v * static_cast<float>(height_) - 0.5f;
    const float x0 = std::floor(fx);
    const float y0 = std::floor(fy);
    const float tx = fx - x0;
    const float ty = fy - y0;
    // Clamp in float first: a huge coordinate must not overflow the int conversion.
    auto cx = [&](float x) { return static_cast<int>(std::clamp(x, 0.0f, static_cast<float>(width_ - 1))); };
    auto cy = [&](float y) { return static_cast<int>(std::clamp(y, 0.0f, static_cast<float>(height_ - 1))); };
    const Color c00 = GetPixel(cx(x0), cy(y0));
    const Color c10 = GetPixel(cx(x0 + 1), cy(y0));
    const Color c01 = GetPixel(cx(x0), cy(y0 + 1));
    const Color c11 = GetPixel(cx(x0 + 1), cy(y0 + 1));
    return Color::Lerp(Color::Lerp(c00, c10, tx), Color::Lerp(c01, c11, tx), ty);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size() / 4);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        out.push_back({ToFloat(pixels_[i]), ToFloat(pixels_[i + 1]), ToFloat(pixels_[i + 2]), ToFloat(pixels_[i + 3])});
    }
    return out;
}

bool Texture2D::SetPixels(std::span<const Color> colors) {
    if (colors.size() * 4 != pixels_.size()) return false;
    for (std::size_t i = 0; i < colors.size(); ++i) Store(i * 4, colors[i]);
    return true;
}

bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) return false;
    std::copy(rgba.begin(), rgba.end(), pixels_.begin());
    if (format_ == TextureFormat::RGB24) {
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    }
    return true;
}

std::vector<std::uint8_t> Texture2D::TopRowFirst() const {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flipped(pixels_.size());
    for (int y = 0; y < height_; ++y) {
        std::copy_n(pixels_.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row,
                    flipped.data() + static_cast<std::size_t>(y) * row);
    }
    return flipped;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (pixels_.empty()) return out;
    const auto rows = TopRowFirst();
    if (stbi_write_png_to_func(&AppendBytes, &out, width_, height_, 4, rows.data(), width_ * 4) == 0) out.clear();
    return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> out;
    if (pixels_.empty()) return out;
    const auto rows = TopRowFirst();
    if (stbi_write_jpg_to_func(&AppendBytes, &out, width_, height_, 4, rows.data(), std::clamp(quality, 1, 100)) == 0) {
        out.clear();
    }
    return out;
}

}  // namespace engine
