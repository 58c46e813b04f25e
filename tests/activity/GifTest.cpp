// The module's GIF decoder over pictures written with the GIF library: the first image of an
// animation, a small first image, a transparent index, interlacing; refusals; and a bounded loop
// of damaged pictures under the sanitizers.
#include <gtest/gtest.h>

#include <random>

#include "activity/GIFDecoder.h"
#include "engine/AssetStore.h"
#include "GifFixture.h"

namespace {

using com::quorrel::tessaly::GIFDecoder;
using namespace activity_gif;

// The colour at screen (x, y), y from the top: the texture keeps rows bottom-up.
engine::Color At(const engine::Texture2D& t, int x, int y) { return t.GetPixel(x, t.height() - 1 - y); }

const engine::Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kClear{0, 0, 0, 0};

TEST(ActivityGif, TheFirstImageOfAnAnimationOnTheLogicalScreen) {
    const Bytes gif = Write(4, 2, {{0, 0, 2, 2, {0, 1, 1, 0}}, {0, 0, 4, 2, {1, 1, 1, 1, 1, 1, 1, 1}}});
    auto tex = GIFDecoder::Instance().Decode(&gif);
    ASSERT_TRUE(tex);
    EXPECT_EQ(GIFDecoder::Instance().Status(), GIFDecoder::STATUS_OK);
    EXPECT_EQ(tex->GetName(), "GIFDecoder Tex");
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(At(*tex, 0, 0), kRed);
    EXPECT_EQ(At(*tex, 1, 0), kBlue);
    EXPECT_EQ(At(*tex, 0, 1), kBlue);
    EXPECT_EQ(At(*tex, 3, 0), kClear);  // not covered by the first image, background not painted
}

TEST(ActivityGif, TransparentIndexAndInterlacedRows) {
    const Bytes transparent = Write(2, 1, {{0, 0, 2, 1, {2, 0}, 2}});
    auto t = GIFDecoder::Instance().Decode(&transparent);
    ASSERT_TRUE(t);
    EXPECT_EQ(At(*t, 0, 0).a, 0);
    EXPECT_EQ(At(*t, 1, 0), kRed);

    std::vector<GifPixelType> rows;
    for (int r = 0; r < 10; ++r) rows.push_back(static_cast<GifPixelType>(r % 2));
    const Bytes interlaced = Write(1, 10, {{0, 0, 1, 10, rows, NO_TRANSPARENT_COLOR, true}});
    auto i = GIFDecoder::Instance().Decode(&interlaced);
    ASSERT_TRUE(i);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(At(*i, 0, r), r % 2 ? kBlue : kRed) << "row " << r;
}

TEST(ActivityGif, NoDataOtherDataAndCutPicturesGiveNone) {
    auto& decoder = GIFDecoder::Instance();
    EXPECT_FALSE(decoder.Decode(nullptr));
    EXPECT_EQ(decoder.Status(), GIFDecoder::STATUS_OPEN_ERROR);
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_FALSE(decoder.Decode(&png));
    EXPECT_EQ(decoder.Status(), GIFDecoder::STATUS_FORMAT_ERROR);
    Bytes cut = Write(4, 4, {{0, 0, 4, 4, std::vector<GifPixelType>(16, 1)}});
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(decoder.Decode(&cut));
    EXPECT_EQ(decoder.Status(), GIFDecoder::STATUS_FORMAT_ERROR);
}

// Damaged copies of a good picture: each decodes or is refused, none crashes or overreads.
TEST(ActivityGif, DamagedPicturesNeverCrash) {
    const Bytes good = Write(8, 8, {{1, 1, 6, 6, std::vector<GifPixelType>(36, 2), 1, true}});
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        if (random() % 3 == 0) damaged.resize(random() % damaged.size());
        auto tex = GIFDecoder::Instance().Decode(&damaged);
        EXPECT_EQ(static_cast<bool>(tex), GIFDecoder::Instance().Status() == GIFDecoder::STATUS_OK);
    }
}

}  // namespace
