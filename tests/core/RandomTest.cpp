/*
 * Checks the random helpers by replaying them: a generator with the same seed gives the same
 * draws, so expected results can be worked out beside the real ones. Where no exact value is
 * known, the tests check ranges, or the mean and spread of many samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/GaussianRandom.h"
#include "core/RandomUtil.h"
#include "core/SeededRandom.h"

namespace {

using Framework::RandomUtil;
using Framework::SeededRandom;

TEST(RandomUtil, IsHitPercentEnds) {
    for (int i = 0; i < 2000; ++i) {
        // A float is a fraction and an int a count of thousandths, so 1.0f hits every time while 1
        // rarely does. Zero needs care: a draw of 0 is not above it, yet it must miss, and 2000
        // rounds bring about two such draws.
        ASSERT_FALSE(RandomUtil::IsHitPercent(0.0005f));  // truncates to 0 thousandths
        ASSERT_TRUE(RandomUtil::IsHitPercent(1.0f));
        ASSERT_TRUE(RandomUtil::IsHitPercent(999));        // every draw lies in 0..999
        ASSERT_FALSE(RandomUtil::IsHitPercent(0));
        ASSERT_FALSE(RandomUtil::IsHitPercent(-5));
        ASSERT_TRUE(RandomUtil::IsHitPercent(1000));
        ASSERT_FALSE(RandomUtil::IsHitPercent(std::nanf("")));
    }
}

TEST(RandomUtil, IsHitPercentHitsWhenTheDrawIsAtMostP) {
    // With the hit generator seeded, its draws can be replayed: p = 1 hits on r = 0 and r = 1.
    RandomUtil::HitGenerator() = SeededRandom(7);
    SeededRandom replay(7);
    int hits = 0;
    int expected = 0;
    for (int i = 0; i < 20000; ++i) {
        hits += RandomUtil::IsHitPercent(1) ? 1 : 0;
        // Exactly one draw per call keeps the replay in step with the hit generator.
        expected += replay.Next(1000) <= 1 ? 1 : 0;
    }
    EXPECT_EQ(hits, expected);
    EXPECT_GT(expected, 20);  // about 40 expected: both 0 and 1 hit, not 0 alone (about 20)
}

TEST(RandomUtil, GenerateRandom) {
    const std::vector<int> first = RandomUtil::GenerateRandom(10, 3);
    const std::vector<int> second = RandomUtil::GenerateRandom(10, 3);
    ASSERT_EQ(first.size(), 3u);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 10);
    }
    // The first draw always comes from seed 0.
    SeededRandom zero(0);
    EXPECT_EQ(first[0], zero.Next(10));
    // Only the first values are compared, as only the first draw is tied to seed 0.
    EXPECT_EQ(second[0], first[0]);

    EXPECT_TRUE(RandomUtil::GenerateRandom(10, 0).empty());
    EXPECT_TRUE(RandomUtil::GenerateRandom(10, -1).empty());
    EXPECT_EQ(RandomUtil::GenerateRandom(0), 0);
    const int one = RandomUtil::GenerateRandom(5);
    EXPECT_GE(one, 0);
    EXPECT_LT(one, 5);
    EXPECT_THROW(RandomUtil::GenerateRandom(-1), std::invalid_argument);
    EXPECT_THROW(RandomUtil::GenerateRandom(-1, 2), std::invalid_argument);
}

TEST(GaussianRandom, ReproducibleAndNormal) {
    Framework::GaussianRandom a(std::make_shared<SeededRandom>(5));
    Framework::GaussianRandom b(std::make_shared<SeededRandom>(5));
    const int n = 20000;
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const float x = a.NextGaussian();
        ASSERT_EQ(x, b.NextGaussian());
        ASSERT_TRUE(std::isfinite(x));
        sum += x;
        squares += static_cast<double>(x) * x;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.05);
    // The variance is the mean of the squares less the square of the mean. For 20000 samples the
    // mean's standard error is about 0.007, well inside 0.05.
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1.0, 0.05);

    // A first sample of 0 (which the generator can produce) stays finite.
    EXPECT_EQ(Framework::GaussianRandom::FromSamples(0.0, 0.25), 0.0f);
    // 1 - 2^-53 is the largest double below 1, the opposite extreme to the 0 above.
    EXPECT_TRUE(std::isfinite(Framework::GaussianRandom::FromSamples(1.0 - 0x1p-53, 0.25)));

    Framework::GaussianRandom clockSeeded;
    EXPECT_NE(clockSeeded.Generator(), nullptr);
}

}  // namespace
