// Every ease against its curve written out here, and the library's default ease.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "middleware/tween/Ease.h"
#include "middleware/tween/Tweens.h"

namespace {

using mw::tween::Ease;
using mw::tween::EaseValue;
using Curve = std::function<double(double)>;
constexpr double pi = std::numbers::pi;

double Bounce(double t) {
    // The four parabolas of a ball dropped from height 1, each bounce a quarter as high.
    const double k = 7.5625;
    if (t < 4 / 11.0) return k * t * t;
    if (t < 8 / 11.0) return k * std::pow(t - 6 / 11.0, 2) + 0.75;
    if (t < 10 / 11.0) return k * std::pow(t - 9 / 11.0, 2) + 0.9375;
    return k * std::pow(t - 10.5 / 11.0, 2) + 0.984375;
}
// The in and in-out forms of an out curve (and so on) by reflection.
Curve InOf(Curve out) {
    return [out](double t) { return 1 - out(1 - t); };
}
Curve InOutOf(Curve in) {
    return [in](double t) { return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2; };
}
Curve Power(int p) {
    return [p](double t) { return std::pow(t, p); };
}
Curve ElasticIn(double p) {
    return [p](double t) { return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - p / 4) * 2 * pi / p); };
}
double Zigzag(double t) {  // two flashes: 0 -> 1 -> 0 -> 1 in thirds
    const double x = 3 * t;
    return x < 1 ? x : x < 2 ? 2 - x : x - 2;
}

struct Row {
    Ease ease;
    Curve curve;
};

std::vector<Row> Table() {
    const double s = 1.70158;
    Curve backIn = [s](double t) { return t * t * ((s + 1) * t - s); };
    Curve backInWide = [s](double t) { return t * t * ((s * 1.525 + 1) * t - s * 1.525); };
    Curve expoIn = [](double t) { return std::pow(2, 10 * t - 10); };
    Curve circIn = [](double t) { return 1 - std::sqrt(1 - t * t); };
    Curve sineIn = [](double t) { return 1 - std::cos(t * pi / 2); };
    return {
        {Ease::Linear, [](double t) { return t; }},
        {Ease::InSine, sineIn},
        {Ease::OutSine, InOf(sineIn)},
        {Ease::InOutSine, InOutOf(sineIn)},
        {Ease::InQuad, Power(2)},
        {Ease::OutQuad, InOf(Power(2))},
        {Ease::InOutQuad, InOutOf(Power(2))},
        {Ease::InCubic, Power(3)},
        {Ease::OutCubic, InOf(Power(3))},
        {Ease::InOutCubic, InOutOf(Power(3))},
        {Ease::InQuart, Power(4)},
        {Ease::OutQuart, InOf(Power(4))},
        {Ease::InOutQuart, InOutOf(Power(4))},
        {Ease::InQuint, Power(5)},
        {Ease::OutQuint, InOf(Power(5))},
        {Ease::InOutQuint, InOutOf(Power(5))},
        {Ease::InExpo, expoIn},
        {Ease::OutExpo, InOf(expoIn)},
        {Ease::InOutExpo, InOutOf(expoIn)},
        {Ease::InCirc, circIn},
        {Ease::OutCirc, InOf(circIn)},
        {Ease::InOutCirc, InOutOf(circIn)},
        {Ease::InElastic, ElasticIn(0.3)},
        {Ease::OutElastic, InOf(ElasticIn(0.3))},
        {Ease::InOutElastic, InOutOf(ElasticIn(0.45))},
        {Ease::InBack, backIn},
        {Ease::OutBack, InOf(backIn)},
        {Ease::InOutBack, InOutOf(backInWide)},
        {Ease::InBounce, InOf(Bounce)},
        {Ease::OutBounce, Bounce},
        {Ease::InOutBounce, InOutOf(InOf(Bounce))},
        {Ease::Flash, Zigzag},
        {Ease::InFlash, [](double t) { return Zigzag(t) * t; }},
        {Ease::OutFlash, [](double t) { return t + (Zigzag(t) - t) * (1 - t); }},
        {Ease::InOutFlash, [](double t) { return t + (Zigzag(t) - t) * std::sin(pi * t); }},
    };
}

TEST(EaseTest, EveryEaseFollowsItsCurveAndHitsItsEndsExactly) {
    const std::vector<Row> table = Table();
    ASSERT_EQ(table.size(), 35u);  // Linear .. InOutFlash, every member but Unset
    for (const Row& row : table) {
        SCOPED_TRACE(static_cast<int>(row.ease));
        EXPECT_EQ(EaseValue(row.ease, 0), 0.0);
        EXPECT_EQ(EaseValue(row.ease, 1), 1.0);
        for (double t : {0.25, 0.5, 0.75}) EXPECT_NEAR(EaseValue(row.ease, t), row.curve(t), 1e-9) << "t = " << t;
    }
    // Outside the lap the curve holds its ends.
    EXPECT_EQ(EaseValue(Ease::OutElastic, -0.5), 0.0);
    EXPECT_EQ(EaseValue(Ease::InBack, 1.5), 1.0);
}

TEST(EaseTest, ParametersShapeBackElasticAndFlash) {
    // No overshoot turns back into a cubic; three flashes zigzag in fifths.
    EXPECT_NEAR(EaseValue(Ease::InBack, 0.5, 0), 0.125, 1e-12);
    EXPECT_NEAR(EaseValue(Ease::Flash, 0.35, 3), 0.25, 1e-12);  // falling in the second fifth
    EXPECT_NEAR(EaseValue(Ease::Flash, 0.45, 3), 0.25, 1e-12);  // rising in the third
    // An amplitude below 1 counts as 1; a longer period swings slower.
    EXPECT_NEAR(EaseValue(Ease::OutElastic, 0.25, 0.5), EaseValue(Ease::OutElastic, 0.25), 1e-12);
    EXPECT_NE(EaseValue(Ease::OutElastic, 0.25, 1, 0.6), EaseValue(Ease::OutElastic, 0.25));
}

TEST(EaseTest, DefaultEaseIsOutQuadUntilChangedAndAppliesToLaterTweens) {
    mw::tween::Tweens::ResetForTesting();
    using mw::tween::Tweens;
    EXPECT_EQ(Tweens::defaultEase(), Ease::OutQuad);
    float v = 0;
    auto before = Tweens::To<float>([&] { return v; }, [&](float x) { v = x; }, 1, 1);
    Tweens::SetDefaultEase(Ease::InCubic);
    auto after = Tweens::To<float>([&] { return v; }, [&](float x) { v = x; }, 1, 1);
    EXPECT_EQ(before->GetEase(), Ease::OutQuad);
    EXPECT_EQ(after->GetEase(), Ease::InCubic);
    // Unset asks for the default: on a tween the current one, for the default itself out-quad.
    after->SetEase(Ease::Unset);
    EXPECT_EQ(after->GetEase(), Ease::InCubic);
    Tweens::SetDefaultEase(Ease::Unset);
    EXPECT_EQ(Tweens::defaultEase(), Ease::OutQuad);
    Tweens::ResetForTesting();
}

}  // namespace
