// The first-frame GIF decoder of the URL images keeps to the decoded-picture budget: the logical
// screen is what it allocates, however small the frame inside it.
#include <gtest/gtest.h>

#include "engine/AssetStore.h"
#include "engine/Texture.h"
#include "resources/GifDecoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// "GIF89a", a w x h logical screen with a two-colour table and one 1 x 1 white frame.
Bytes OnePixelGif(std::uint16_t w, std::uint16_t h) {
    return {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
            0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
}

TEST(GifDecoderBudget, AScreenOverTheBudgetIsRefusedAndASmallOneDecodes) {
    const Bytes huge = OnePixelGif(16384, 16384);
    ASSERT_EQ(huge.size(), 35u);
    std::string error;
    EXPECT_FALSE(Framework::GifDecoder::FirstFrame(huge, &error));
    EXPECT_NE(error.find("16384x16384"), std::string::npos) << error;
    EXPECT_FALSE(Framework::GifDecoder::FirstFrame(OnePixelGif(4097, 4096), &error));

    auto tex = Framework::GifDecoder::FirstFrame(OnePixelGif(3, 2), &error);
    ASSERT_TRUE(tex) << error;
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    // The frame's pixel is the top-left one: the last row of a bottom-up texture.
    EXPECT_EQ(tex->GetPixel(0, 1).a, 1.0f);
    EXPECT_EQ(tex->GetPixel(1, 1).a, 0.0f);
    engine::AssetStore::DestroyAll();
}

}  // namespace
