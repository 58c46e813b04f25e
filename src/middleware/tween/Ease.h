// Ease curves: how a tween's eased fraction follows its elapsed fraction t of a lap.
//
// Every curve gives exactly 0 at t = 0 and exactly 1 at t = 1; in between, elastic and back
// overshoot [0, 1]. Two optional parameters shape some curves (NaN: the curve's default):
//   back     overshoot s (1.70158);
//   elastic  amplitude a (1, values below 1 count as 1) and period p (0.3, in-out 0.45);
//   flash    the number of flashes n (2, rounded, at least 1): the value runs 2n - 1 times
//            between 0 and 1 in straight lines, ending at 1. In-flash grows the swing from
//            nothing (flash(t) * t), out-flash dies it down onto the straight line
//            (t + (flash(t) - t)(1 - t)), in-out-flash does both (t + (flash(t) - t) sin(pi t)).
// The other curves are the usual polynomial, sine, exponential, circular and bounce families.
#pragma once

#include <cstdint>
#include <limits>

namespace mw::tween {

enum class Ease : std::int32_t {
    Unset = 0,  // the library's default ease when a tween is made
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
};

inline constexpr double kEaseDefault = std::numeric_limits<double>::quiet_NaN();

// The eased fraction at t (clamped to [0, 1]). Unset and values outside the enumeration read as
// linear.
double EaseValue(Ease ease, double t, double param1 = kEaseDefault, double param2 = kEaseDefault);

}  // namespace mw::tween
