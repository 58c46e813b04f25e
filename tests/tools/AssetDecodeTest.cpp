/*
 * Checks the decoding of images and WAV sounds into engine objects, and the refusal of damaged or
 * hostile input, including JSON manifests and prefabs. Inputs come from the packtest builders or
 * are written inline, and some are then damaged at known byte positions. Most refusal cases sit in
 * tables that pair an input with a piece of the expected error text, so a refusal for the wrong
 * reason fails as well. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PackTestUtil.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/Prefab.h"
#include "engine/Texture.h"

namespace {

using engine::Color;
using engine::Texture2D;
using engine::TextureFormat;

// The default tolerance is one step of an 8-bit channel, which absorbs rounding between bytes and
// floats. Lossy or interpolated results pass a wider one.
void ExpectColor(Color c, float r, float g, float b, float a, float tol = 1.0f / 255) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
    EXPECT_NEAR(c.a, a, tol);
}

// The four texels differ, so a flipped or mirrored picture cannot pass. The read at (-5, 9) clamps
// to (0, 1), the red texel. In the bilinear check red is 0, 1, 1 and 0 over the four texels, which
// averages to 0.5, and alpha is three opaque texels plus one of 128/255, about 0.875.
TEST(Texture2D, DecodesPngBottomRowFirst) {
    Texture2D tex;
    ASSERT_TRUE(tex.LoadImage(packtest::SmallPng()));
    EXPECT_EQ(tex.width(), 2);
    EXPECT_EQ(tex.height(), 2);
    EXPECT_EQ(tex.format(), TextureFormat::RGBA32);
    // The file's bottom row is the texture's row 0.
    ExpectColor(tex.GetPixel(0, 0), 0, 0, 1, 1);
    ExpectColor(tex.GetPixel(1, 0), 1, 1, 1, 128.0f / 255);
    ExpectColor(tex.GetPixel(0, 1), 1, 0, 0, 1);
    ExpectColor(tex.GetPixel(1, 1), 0, 1, 0, 1);
    // Reads outside clamp to the edge.
    ExpectColor(tex.GetPixel(-5, 9), 1, 0, 0, 1);
    // Bilinear at the centre of the picture averages the four texels.
    ExpectColor(tex.GetPixelBilinear(0.5f, 0.5f), 0.5f, 0.5f, 0.5f, (3 + 128.0f / 255) / 4, 0.01f);
}

TEST(Texture2D, DecodesJpegAsOpaqueRgb) {
    // 8x8 of one colour, so compression keeps it close.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    Texture2D tex;
    ASSERT_TRUE(tex.LoadImage(packtest::Jpg(8, 8, rgb)));
    EXPECT_EQ(tex.format(), TextureFormat::RGB24);
    EXPECT_EQ(tex.width(), 8);
    // JPEG is lossy even for a flat colour, so the tolerance is about 7 steps of 255 instead of
    // one.
    ExpectColor(tex.GetPixel(3, 4), 200.0f / 255, 40.0f / 255, 90.0f / 255, 1, 0.03f);
    // An RGB texture has no alpha to set.
    tex.SetPixel(0, 0, {0, 0, 0, 0});
    EXPECT_EQ(tex.GetPixel(0, 0).a, 1.0f);
}

TEST(Texture2D, BadFilesLeaveTheTextureUnchanged) {
    auto png = packtest::SmallPng();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not an image", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"truncated png", std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        // A PNG header claiming 100000 x 100000 pixels: refused before any allocation.
        {"huge png", [] {
             auto p = packtest::Png(1, 1, 4, {1, 2, 3, 4});
             // In a PNG the width starts at byte 16, after the 8-byte signature and the 4-byte
             // length and 4-byte type of the first chunk, and the height follows at byte 20. Both
             // are written high byte first: 100000 becomes 00 01 86 A0.
             for (int i = 0; i < 2; ++i) {
                 const std::uint32_t big = 100000;
                 for (int b = 0; b < 4; ++b) p[16 + 4 * i + b] = static_cast<std::uint8_t>(big >> (24 - 8 * b));
             }
             return p;
         }()},
    };
    for (const auto& c : cases) {
        // Each case starts from a 3 x 1 texture with one red texel, so a failed load that resized
        // the texture or wrote into it would show.
        Texture2D tex(3, 1);
        tex.SetPixel(2, 0, {1, 0, 0, 1});
        std::string error;
        EXPECT_FALSE(tex.LoadImage(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(tex.width(), 3) << c.what;
        ExpectColor(tex.GetPixel(2, 0), 1, 0, 0, 1);
    }
}

TEST(Texture2D, PixelsAndEncodersRoundTrip) {
    Texture2D tex(3, 2);
    std::vector<Color> pixels;
    // Even texels have alpha 0 but still carry colour, so the raw comparison below also fails if
    // the PNG path drops the colour of transparent texels. The 3 x 2 shape reveals swapped sides.
    for (int i = 0; i < 6; ++i) pixels.push_back({i / 5.0f, 1 - i / 5.0f, 0.5f, i % 2 ? 1.0f : 0.0f});
    ASSERT_TRUE(tex.SetPixels(pixels));
    EXPECT_FALSE(tex.SetPixels(std::vector<Color>(5)));  // wrong count: nothing changes

    Texture2D back;
    ASSERT_TRUE(back.LoadImage(tex.EncodeToPNG()));
    ASSERT_EQ(back.width(), 3);
    EXPECT_EQ(back.GetRawTextureData(), tex.GetRawTextureData());  // lossless, same row order

    Texture2D jpg;
    // JPEG keeps neither the exact colours nor the alpha, so only the size is compared.
    ASSERT_TRUE(jpg.LoadImage(tex.EncodeToJPG(90)));
    EXPECT_EQ(jpg.width(), 3);
    EXPECT_EQ(jpg.height(), 2);
}

TEST(AudioClip, ParsesPcmAndFloatWav) {
    std::string error;
    auto clip = engine::AudioClip::FromWav("voice", packtest::SmallWav(), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->GetChannels(), 2);
    EXPECT_EQ(clip->GetFrequency(), 8000);
    EXPECT_EQ(clip->GetSamples(), 4);
    // GetSamples counts frames, not single values: 4 stereo frames at 8000 a second last 0.0005
    // seconds.
    EXPECT_FLOAT_EQ(clip->GetLength(), 4.0f / 8000);
    std::vector<float> frame(2);
    // The buffer of two floats takes one stereo frame, and the offset counts frames. The clip
    // holds frames 0 to 3, so offset 4 is the first one refused.
    ASSERT_TRUE(clip->GetData(frame, 2));
    EXPECT_FLOAT_EQ(frame[0], 0.5f);
    EXPECT_FLOAT_EQ(frame[1], -0.5f);
    EXPECT_FALSE(clip->GetData(frame, 4));  // past the end

    // One sample per encoding, low byte first. 8-bit samples are unsigned around 128, so 192 gives
    // 64 / 128 = 0.5. The 24-bit bytes form 0xC00000, which is -4194304 / 8388608 = -0.5. The
    // 32-bit value 0x40000000 is half of 2^31, and 0xBF400000 is the float -0.75.
    struct Case {
        const char* what;
        int format, bits;
        std::vector<std::uint8_t> sample;
        float expected;
    } cases[] = {
        {"8-bit", 1, 8, {192}, 0.5f},
        {"24-bit", 1, 24, {0x00, 0x00, 0xC0}, -0.5f},
        {"32-bit", 1, 32, {0, 0, 0, 0x40}, 0.5f},
        {"float", 3, 32, {0x00, 0x00, 0x40, 0xBF}, -0.75f},
    };
    for (const auto& c : cases) {
        auto mono = engine::AudioClip::FromWav(c.what, packtest::Wav(c.format, 1, 44100, c.bits, c.sample), &error);
        ASSERT_TRUE(mono) << c.what << ": " << error;
        EXPECT_EQ(mono->GetSamples(), 1) << c.what;
        EXPECT_FLOAT_EQ(mono->GetSampleData()[0], c.expected) << c.what;
    }
}

TEST(AudioClip, MalformedWavIsRefusedWithAReason) {
    const auto good = packtest::SmallWav();
    auto truncated = good;
    // The data chunk still states its full size, so its end now lies 3 bytes beyond the file.
    truncated.resize(good.size() - 3);
    auto noData = good;
    noData.resize(36);  // header and fmt chunk only
    auto notWave = good;
    notWave[8] = 'X';
    // In the last two rows a frame is 2 channels of 2 bytes, 4 bytes in all: a block alignment of
    // 2 contradicts that, and 6 data bytes make one and a half frames.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"not wave", notWave, "not a RIFF/WAVE"},
        {"data runs past the end", truncated, "past the end"},
        {"no data chunk", noData, "no 'data'"},
        {"compressed format", packtest::Wav(2, 1, 8000, 4, {0, 0}), "unsupported"},
        {"12-bit pcm", packtest::Wav(1, 1, 8000, 12, {0, 0}), "unsupported"},
        {"zero channels", packtest::Wav(1, 0, 8000, 16, {0, 0}, 2), "channel"},
        {"block align lies", packtest::Wav(1, 2, 8000, 16, {0, 0, 0, 0}, 2), "block alignment"},
        {"half a frame", packtest::Wav(1, 2, 8000, 16, {0, 0, 0, 0, 0, 0}), "whole sample frames"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(engine::AudioClip::FromWav("bad", c.bytes, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace

namespace {

// Manifests and prefabs from bundles: a "format" that is not the integer 1 and nesting deep
// enough to exhaust the stack are load failures with an error, never a crash.
TEST(HostileDescriptions, ManifestFormatAndDeepNestingAreRefused) {
    // The brackets are balanced, so the text is well-formed JSON and depth is the only ground for
    // refusing it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* what;
        std::string json;
        const char* error;
    };
    // Format 1.5 would pass as 1 if it were cut to an integer first, and 1e300 fits no integer
    // type, so the number has to be checked before it is converted.
    const Case manifests[] = {
        {"format as text", R"({"format": "1", "bundles": []})", "unknown format"},
        {"format 1e300", R"({"format": 1e300, "bundles": []})", "unknown format"},
        {"format 1.5", R"({"format": 1.5, "bundles": []})", "unknown format"},
        {"format -1", R"({"format": -1, "bundles": []})", "unknown format"},
        {"no format", R"({"bundles": []})", "unknown format"},
        {"nested 100,000 deep", R"({"format": 1, "bundles": [], "x": )" + deep + "}", "not a JSON object"},
    };
    for (const auto& c : manifests) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(engine::AssetBundleManifest::FromJson(c.json, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    // The same minimal manifest with a proper format loads, which ties the refusals above to the
    // one value each case changes.
    EXPECT_TRUE(engine::AssetBundleManifest::FromJson(R"({"format": 1, "bundles": []})", &error)) << error;

    // The run of bare braces is not valid JSON, since an object needs a key before a nested value,
    // yet the depth error is expected. Nesting therefore has to be judged before syntax.
    const Case prefabs[] = {
        {"fields nested 100,000 deep",
         R"({"name": "root", "components": [{"type": "Engine.Transform", "fields": {"x": )" + deep + "}}]}",
         "nested deeper than"},
        {"children nested 100,000 deep", std::string(100000, '{') + std::string(100000, '}'), "nested deeper than"},
    };
    for (const auto& c : prefabs) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_FALSE(engine::Prefab::FromJson("p", c.json, &err));
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

}  // namespace
