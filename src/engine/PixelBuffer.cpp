/*
 * Stores colours as four bytes a pixel in one flat vector. Floats pass through ChannelByte on the
 * way in and ChannelFloat on the way out, so a colour read back may differ slightly from the one
 * written. Get and Set check the bounds before they compute an offset.
 */
#include "engine/PixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::uint8_t detail::ChannelByte(float v) {
    // Negated because a comparison with NaN is false, so NaN takes this branch too.
    if (!(v > 0.0f)) return 0;  // NaN reads as 0
    if (v >= 1.0f) return 255;
    // 0.5 gives 127.5, which rounds up to 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

namespace {
using detail::ChannelByte;
using detail::ChannelFloat;
}  // namespace

void PixelBuffer::Resize(int width, int height, Color fill) {
    if (width < 1 || height < 1) {
        // One bad side zeroes both, so Contains rejects each position.
        width_ = height_ = 0;
        pixels_.clear();
        return;
    }
    width_ = width;
    height_ = height;
    // Widened before multiplying, so a large grid does not overflow int.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    Fill(fill);
}

void PixelBuffer::Fill(Color c) {
    const std::uint8_t bytes[4] = {ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy_n(bytes, 4, pixels_.data() + i);
}

void PixelBuffer::FillRect(int x, int y, int width, int height, Color color) {
    // Clips to the grid: x = -2 with width 5 on a 10-wide grid fills columns 0 to 2.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // In 64 bits: a rectangle near the int range must not wrap.
    const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, width_));
    const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, height_));
    for (int j = y0; j < y1; ++j) {
        for (int i = x0; i < x1; ++i) Set(i, j, color);
    }
}

Color PixelBuffer::Get(int x, int y) const {
    if (!Contains(x, y)) return Color::Clear();
    const std::uint8_t* p = pixels_.data() + Offset(x, y);
    return {ChannelFloat(p[0]), ChannelFloat(p[1]), ChannelFloat(p[2]), ChannelFloat(p[3])};
}

void PixelBuffer::Set(int x, int y, Color c) {
    if (!Contains(x, y)) return;
    std::uint8_t* p = pixels_.data() + Offset(x, y);
    p[0] = ChannelByte(c.r);
    p[1] = ChannelByte(c.g);
    p[2] = ChannelByte(c.b);
    p[3] = ChannelByte(c.a);
}

}  // namespace engine
