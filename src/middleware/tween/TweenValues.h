// How each value kind moves between a start and an end value for an eased fraction e (0 gives the
// start, 1 the end, both exactly; elastic and back eases pass values outside [0, 1]).
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/Math.h"

namespace mw::tween::values {

template <class T>
    requires std::floating_point<T>
T Lerp(T a, T b, double e) {
    return static_cast<T>(a + (static_cast<double>(b) - a) * e);
}

// Integers: rounded to the nearest, halves to even, held to the type's range.
template <class T>
    requires std::integral<T>
T Lerp(T a, T b, double e) {
    const double v = std::nearbyint(static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * e);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (!(v > lo)) return std::numeric_limits<T>::lowest();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

inline float F(float a, float b, double e) { return static_cast<float>(a + (static_cast<double>(b) - a) * e); }

inline engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, double e) { return {F(a.x, b.x, e), F(a.y, b.y, e)}; }
inline engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, double e) {
    return {F(a.x, b.x, e), F(a.y, b.y, e), F(a.z, b.z, e)};
}
inline engine::Vector4 Lerp(engine::Vector4 a, engine::Vector4 b, double e) {
    return {F(a.x, b.x, e), F(a.y, b.y, e), F(a.z, b.z, e), F(a.w, b.w, e)};
}
inline engine::Color Lerp(engine::Color a, engine::Color b, double e) {
    return {F(a.r, b.r, e), F(a.g, b.g, e), F(a.b, b.b, e), F(a.a, b.a, e)};
}
inline engine::Rect Lerp(const engine::Rect& a, const engine::Rect& b, double e) {
    return {F(a.x, b.x, e), F(a.y, b.y, e), F(a.width, b.width, e), F(a.height, b.height, e)};
}
// Spherical, along the shorter arc; fractions beyond [0, 1] carry on along the same arc.
engine::Quaternion Lerp(engine::Quaternion a, engine::Quaternion b, double e);
// The first round-down(e x n) code points of the end text (n its length in code points), then the
// start text's code points from there on.
std::string Lerp(const std::string& a, const std::string& b, double e);

template <class T>
T At(const T& a, const T& b, double e) {
    if (e == 0) return a;
    if (e == 1) return b;
    return Lerp(a, b, e);
}

}  // namespace mw::tween::values
