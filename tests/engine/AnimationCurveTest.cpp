/*
 * Checks keyframe curve evaluation, curve loading from JSON, and conversion between HSV and RGB,
 * against values worked out by hand. Curves are either built directly from keys or go through
 * Read, which parses a JSON literal and reports a refused curve as a test failure. The colour test
 * sends each row through both conversions, so one table covers the two directions.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/AnimationCurve.h"
#include "engine/Math.h"

namespace {

using engine::AnimationCurve;
using engine::Color;
using engine::CurveWrapMode;

// EXPECT is used because ASSERT needs a void function; after a refusal the caller's checks still
// run, on whatever curve holds.
AnimationCurve Read(const char* text) {
    AnimationCurve curve;
    std::string error;
    EXPECT_TRUE(AnimationCurve::FromJson(nlohmann::json::parse(text), curve, &error)) << error;
    return curve;
}

TEST(AnimationCurve, HermiteBetweenKeysMatchesTheTangents) {
    // Flat tangents give the smoothstep 3s^2 - 2s^3; slope-1 tangents on a 0..1 ramp give the straight line.
    const AnimationCurve smooth = Read(R"({"keys": [[0, 0, 0, 0], [2, 1, 0, 0]]})");
    const AnimationCurve partial = Read(R"({"keys": [[1, 0, 1, 1], [0, 0]]})");  // unsorted, tangents left out
    // Time 0.5 on keys 2 apart is s = 0.25, which gives 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 3 * 0.0625f - 2 * 0.015625f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(1), 0.5f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(2), 1);
    const AnimationCurve ramp({{0, 0, 1, 1}, {1, 1, 1, 1}});
    for (float t : {0.1f, 0.37f, 0.8f}) EXPECT_NEAR(ramp.Evaluate(t), t, 1e-6f);
    EXPECT_FLOAT_EQ(partial.keys().front().time, 0);
    EXPECT_FLOAT_EQ(partial.Evaluate(0.5f), -0.125f);  // arrives at 0 rising with slope 1: dips below first
}

TEST(AnimationCurve, WrapModesBeforeAndAfterTheKeys) {
    AnimationCurve ramp({{0, 0, 1, 1}, {2, 2, 1, 1}});
    struct Row {
        CurveWrapMode mode;
        float time, expected;
    };
    // The keys span 0 to 2 and value equals time, so each expected value is the wrapped time. Loop
    // takes -0.5 to -0.5 + 2 = 1.5; PingPong repeats every 4, so 2.5 runs back to 4 - 2.5 = 1.5
    // and 5 becomes 1.
    for (const Row& row : std::vector<Row>{{CurveWrapMode::Clamp, 3, 2},
                                           {CurveWrapMode::Clamp, -1, 0},
                                           {CurveWrapMode::Loop, 2.5f, 0.5f},
                                           {CurveWrapMode::Loop, -0.5f, 1.5f},
                                           {CurveWrapMode::PingPong, 2.5f, 1.5f},
                                           {CurveWrapMode::PingPong, 5, 1},
                                           {CurveWrapMode::PingPong, -0.5f, 0.5f}}) {
        ramp.preWrapMode = ramp.postWrapMode = row.mode;
        EXPECT_NEAR(ramp.Evaluate(row.time), row.expected, 1e-5f) << static_cast<int>(row.mode) << " at " << row.time;
    }
    ramp.postWrapMode = CurveWrapMode::Loop;
    // Infinity has no remainder to loop by, so it must give the last key's value even under Loop.
    EXPECT_FLOAT_EQ(ramp.Evaluate(std::numeric_limits<float>::infinity()), 2);
    EXPECT_FLOAT_EQ(ramp.Evaluate(std::nanf("")), 0);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
    EXPECT_FLOAT_EQ(AnimationCurve({{3, 7, 0, 0}}).Evaluate(-10), 7);
}

TEST(AnimationCurve, FromJsonReadsWrapModesAndRefusesBadShapes) {
    const AnimationCurve loop = Read(R"({"keys": [[0, 0, 1, 1], [1, 1, 1, 1]], "preWrapMode": "PingPong", "postWrapMode": "Loop"})");
    EXPECT_EQ(loop.preWrapMode, CurveWrapMode::PingPong);
    EXPECT_EQ(loop.postWrapMode, CurveWrapMode::Loop);
    EXPECT_NEAR(loop.Evaluate(1.25f), 0.25f, 1e-6f);

    const AnimationCurve kept({{0, 5, 0, 0}});
    for (const char* bad : {R"([1, 2])", R"({"key": []})", R"({"keys": [[0]]})", R"({"keys": [[0, "a"]]})",
                            R"({"keys": [[0, 1, 2, 3, 4]]})", R"({"keys": [], "postWrapMode": "Bounce"})"}) {
        // Starting from a copy that holds a key shows that a refused read leaves the caller's keys
        // as they were.
        AnimationCurve curve = kept;
        std::string error;
        EXPECT_FALSE(AnimationCurve::FromJson(nlohmann::json::parse(bad), curve, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(curve.keys(), kept.keys()) << bad;
    }
}

void ExpectColor(Color c, Color expected) {
    EXPECT_NEAR(c.r, expected.r, 1e-5f);
    EXPECT_NEAR(c.g, expected.g, 1e-5f);
    EXPECT_NEAR(c.b, expected.b, 1e-5f);
    // Alpha is compared with 1, whatever expected.a holds.
    EXPECT_FLOAT_EQ(c.a, 1);
}

TEST(ColorHsv, ConvertsBothWaysAndLeavesHdrUnclamped) {
    struct Row {
        float h, s, v;
        Color rgb;
    };
    // In the fifth row the largest channel is v = 1 and the smallest 1 * (1 - 0.25) = 0.75; going
    // back, the raw hue is -0.1 and must wrap to 0.9. Grey has no hue, and 0 is expected for it.
    for (const Row& row : std::vector<Row>{{0, 1, 1, {1, 0, 0}},
                                           {1.0f / 3, 1, 1, {0, 1, 0}},
                                           {2.0f / 3, 0.5f, 0.8f, {0.4f, 0.4f, 0.8f}},
                                           {0.5f, 1, 0.5f, {0, 0.5f, 0.5f}},
                                           {0.9f, 0.25f, 1, {1, 0.75f, 0.9f}},
                                           {0, 0, 0.3f, {0.3f, 0.3f, 0.3f}}}) {
        ExpectColor(Color::HSVToRGB(row.h, row.s, row.v), row.rgb);
        // No row expects -1, so an output left unwritten fails.
        float h = -1, s = -1, v = -1;
        Color::RGBToHSV(row.rgb, h, s, v);
        EXPECT_NEAR(h, row.h, 1e-5f);
        EXPECT_NEAR(s, row.s, 1e-5f);
        EXPECT_NEAR(v, row.v, 1e-5f);
    }
    ExpectColor(Color::HSVToRGB(1.25f, 1, 1), Color::HSVToRGB(0.25f, 1, 1));  // hue wraps
    // Value 2 with saturation 0.5 gives channels 2 and 1; passing false limits the 2 to 1.
    ExpectColor(Color::HSVToRGB(0, 0.5f, 2), {2, 1, 1});
    ExpectColor(Color::HSVToRGB(0, 0.5f, 2, false), {1, 1, 1});
}

}  // namespace
