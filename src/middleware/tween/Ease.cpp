/*
 * Computes eased fractions as pure functions of t, with no state between calls. EaseValue settles
 * both ends of the range first, then picks a formula, so the helpers it calls see t strictly
 * between 0 and 1. Curves with parameters replace NaN by their default through Or, and the in-out
 * forms join two half-size curves at t = 0.5.
 */
#include "middleware/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mw::tween {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBackOvershoot = 1.70158;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticInOutPeriod = 0.45;
constexpr int kFlashes = 2;

// NaN alone means "not given"; an explicit 0 is kept as a real value.
double Or(double v, double fallback) { return std::isnan(v) ? fallback : v; }

// t to a small whole power, by multiplication (these run for every tween on every frame).
double Pow(double t, int p) {
    double r = t;
    for (int i = 1; i < p; ++i) r *= t;
    return r;
}
double InPow(double t, int p) { return Pow(t, p); }
double OutPow(double t, int p) { return 1 - Pow(1 - t, p); }
// For p = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875; both
// halves meet at 0.5.
double InOutPow(double t, int p) { return t < 0.5 ? Pow(2, p - 1) * Pow(t, p) : 1 - Pow(-2 * t + 2, p) / 2; }

// Four parabolas of the same steepness. Since n = d * d, the first reaches exactly 1 at t = 1 / d;
// the others dip to 0.75, 0.9375 and 0.984375 and return to 1 where the next begins, so the
// constants must change together.
double OutBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// The phase shift that makes an elastic curve of amplitude a and period p start at 0.
double ElasticShift(double& a, double p) {
    // Raised through the reference so that the caller's formula uses the same amplitude; asin(1 /
    // a) has no real value for a below 1. With a = 1 and p = 0.3 the shift is p / 4 = 0.075.
    if (a < 1) a = 1;
    return p / (2 * kPi) * std::asin(1 / a);
}

double FlashWave(double t, double count) {
    const int n = std::max(1, static_cast<int>(std::lround(Or(count, kFlashes))));
    // The odd number of runs is what makes the wave end at 1. For n = 2, x = 3t: t = 0.25 rises to
    // 0.75, and t = 0.5 is halfway down the second run, at 0.5.
    const double x = t * (2 * n - 1);
    const double seg = std::floor(x);
    const double frac = x - seg;
    return static_cast<long long>(seg) % 2 == 0 ? frac : 1 - frac;
}

}  // namespace

double EaseValue(Ease ease, double t, double param1, double param2) {
    // The negated test sends NaN to 0 as well. The ends are fixed here because some formulas miss
    // them: OutExpo would give 1 - 2^-10, about 0.999, at t = 1.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return InPow(t, 2);
        case Ease::OutQuad: return OutPow(t, 2);
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return InPow(t, 3);
        case Ease::OutCubic: return OutPow(t, 3);
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return InPow(t, 4);
        case Ease::OutQuart: return OutPow(t, 4);
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return InPow(t, 5);
        case Ease::OutQuint: return OutPow(t, 5);
        case Ease::InOutQuint: return InOutPow(t, 5);
        case Ease::InExpo: return std::pow(2, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2, -10 * t);
        case Ease::InOutExpo: return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        case Ease::InElastic: {
            double a = Or(param1, 1), p = Or(param2, kElasticPeriod);
            const double s = ElasticShift(a, p);
            return -a * std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPi / p);
        }
        case Ease::OutElastic: {
            double a = Or(param1, 1), p = Or(param2, kElasticPeriod);
            const double s = ElasticShift(a, p);
            // At t = 0 the shifted sine is -1 / a, so the product is -1 and the curve starts at 0.
            return a * std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
        }
        case Ease::InOutElastic: {
            double a = Or(param1, 1), p = Or(param2, kElasticInOutPeriod);
            const double s = ElasticShift(a, p);
            // u runs from -1 to 1, and at u = 0 both branches give 0.5, so there is no jump.
            const double u = 2 * t - 1;
            if (u < 0) return -0.5 * a * std::pow(2, 10 * u) * std::sin((u - s) * 2 * kPi / p);
            return 0.5 * a * std::pow(2, -10 * u) * std::sin((u - s) * 2 * kPi / p) + 1;
        }
        case Ease::InBack: {
            const double s = Or(param1, kBackOvershoot);
            // Negative while t < s / (s + 1), about 0.63 for the default: at t = 0.5 the value is
            // about -0.088.
            return (s + 1) * t * t * t - s * t * t;
        }
        case Ease::OutBack: {
            const double s = Or(param1, kBackOvershoot), u = t - 1;
            return 1 + (s + 1) * u * u * u + s * u * u;
        }
        case Ease::InOutBack: {
            const double s = Or(param1, kBackOvershoot) * 1.525;
            if (t < 0.5) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
            const double u = 2 * t - 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        // Each half is a bounce at double speed and half height: t = 0.25 gives (1 -
        // OutBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
        case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Ease::Flash: return FlashWave(t, param1);
        case Ease::InFlash: return FlashWave(t, param1) * t;
        case Ease::OutFlash: return t + (FlashWave(t, param1) - t) * (1 - t);
        case Ease::InOutFlash: return t + (FlashWave(t, param1) - t) * std::sin(kPi * t);
        case Ease::Unset:
        case Ease::Linear:
        default: return t;
    }
}

}  // namespace mw::tween
