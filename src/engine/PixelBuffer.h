// A plain grid of RGBA8 pixels, rows bottom-up ((0, 0) is the lower-left pixel): the colour store of
// render textures and of the screen's frame buffer. Reads outside the grid give clear black and
// writes outside it are ignored (the pixel-addressing rule of every pixel store). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace engine {

namespace detail {
// One colour channel as a byte (rounded, clamped; NaN reads as 0) and back.
std::uint8_t ChannelByte(float v);
inline float ChannelFloat(std::uint8_t b) { return static_cast<float>(b) / 255.0f; }
}  // namespace detail

class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(int width, int height, Color fill = Color::Clear()) { Resize(width, height, fill); }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Sizes below 1 give an empty grid; every pixel becomes `fill`.
    void Resize(int width, int height, Color fill = Color::Clear());
    void Fill(Color color);
    // Fills the part of the rectangle (whole pixels) that lies inside the grid.
    void FillRect(int x, int y, int width, int height, Color color);
    Color Get(int x, int y) const;
    void Set(int x, int y, Color color);
    void Clear() { Resize(0, 0); }
    // The bytes, four a pixel, row by row from the bottom.
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }

private:
    std::size_t Offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
