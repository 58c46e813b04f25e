// Picture files whose headers claim more than they hold, or more than the decoded-picture budget:
// each fails to load with an error and leaves the texture as it was; the honest twin of each
// small case still loads.
#include <gtest/gtest.h>

#include "PackTestUtil.h"
#include "engine/Texture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::Texture2D;

void Put16(Bytes& v, std::size_t at, std::uint32_t x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}

// An uncompressed (type 2) or run-length (type 10) 24-bit TGA header for w x h, then `data`.
Bytes Tga(int type, int w, int h, const Bytes& data) {
    Bytes v(18, 0);
    v[2] = static_cast<std::uint8_t>(type);
    Put16(v, 12, static_cast<std::uint32_t>(w));
    Put16(v, 14, static_cast<std::uint32_t>(h));
    v[16] = 24;
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

Bytes Bmp(int w, int h) {
    Bytes out;
    const Bytes rgb(static_cast<std::size_t>(w * h * 3), 77);
    stbi_write_bmp_to_func(&packtest::Append, &out, w, h, 3, rgb.data());
    return out;
}

// A JPEG's frame header gives its size: the bytes after the SOF0 marker's length and precision.
Bytes JpegClaiming(int w, int h) {
    Bytes jpg = packtest::Jpg(8, 8, Bytes(8 * 8 * 3, 120));
    for (std::size_t i = 0; i + 8 < jpg.size(); ++i) {
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpg[i + 6] = static_cast<std::uint8_t>(h);
            jpg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpg[i + 8] = static_cast<std::uint8_t>(w);
            return jpg;
        }
    }
    ADD_FAILURE() << "no SOF0 marker";
    return jpg;
}

Bytes PngClaiming(std::uint32_t w, std::uint32_t h) {
    Bytes p = packtest::Png(1, 1, 4, {1, 2, 3, 4});
    for (int b = 0; b < 4; ++b) {
        p[16 + b] = static_cast<std::uint8_t>(w >> (24 - 8 * b));
        p[20 + b] = static_cast<std::uint8_t>(h >> (24 - 8 * b));
    }
    return p;
}

// "GIF89a", a 16384 x 16384 logical screen with a two-colour table and one 1 x 1 frame: 35 bytes.
Bytes HugeScreenGif() {
    return {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x40, 0x00, 0x40, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
            0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
}

TEST(HostilePictures, ShortOrOverBudgetFilesFailAndHonestOnesLoad) {
    const Bytes bmp = Bmp(4, 3);
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
        const char* error;  // part of the error text when it fails
    };
    const Case cases[] = {
        {"22-byte TGA claiming 8192x8192", Tga(2, 8192, 8192, {1, 2, 3, 4}), false, "budget"},
        {"TGA claiming 2048x2048 with 4 bytes", Tga(2, 2048, 2048, {1, 2, 3, 4}), false, "too few"},
        {"TGA 2x2 one pixel short", Tga(2, 2, 2, Bytes(9, 50)), false, "too few"},
        {"TGA 2x2 whole", Tga(2, 2, 2, Bytes(12, 50)), true, nullptr},
        {"run-length TGA 1000x1000 in one packet", Tga(10, 1000, 1000, {0xFF, 1, 2, 3}), false, "too few"},
        {"run-length TGA 128x1 in one packet", Tga(10, 128, 1, {0xFF, 1, 2, 3}), true, nullptr},
        {"BMP cut short", Bytes(bmp.begin(), bmp.end() - 10), false, "too few"},
        {"BMP whole", bmp, true, nullptr},
        {"JPEG claiming 4000x4000", JpegClaiming(4000, 4000), false, "too few"},
        {"JPEG claiming 8192x8192", JpegClaiming(8192, 8192), false, "budget"},
        {"JPEG whole", packtest::Jpg(8, 8, Bytes(8 * 8 * 3, 120)), true, nullptr},
        {"PNG claiming 8192x8192", PngClaiming(8192, 8192), false, "budget"},
        {"PNG claiming 4096x4097", PngClaiming(4096, 4097), false, "budget"},
        {"35-byte GIF with a 16384x16384 screen", HugeScreenGif(), false, "budget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D tex(3, 1);
        std::string error;
        EXPECT_EQ(tex.LoadImage(c.file, &error), c.loads) << error;
        if (c.loads) continue;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(tex.width(), 3);
        EXPECT_EQ(tex.height(), 1);
    }
}

}  // namespace
