// Float-to-index helpers of the lists: no conversion ever sees inf or NaN, halves round to the
// even neighbour, and normalised positions stay within 0..1.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

namespace Framework::lists {

// 0 for inf or NaN, else truncated and held within int's range.
inline int ToInt(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}
inline int FloorDiv(double a, double b) { return b == 0 ? 0 : ToInt(std::floor(a / b)); }
inline int CeilDiv(double a, double b) { return b == 0 ? 0 : ToInt(std::ceil(a / b)); }
// Halves to the even neighbour (the default rounding mode).
inline int RoundEven(double v) { return ToInt(std::nearbyint(v)); }
inline float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace Framework::lists
