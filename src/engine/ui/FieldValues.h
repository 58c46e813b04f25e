// Reading user-interface field values from scene and prefab JSON: numbers that fit a float (a
// larger or non-finite one is refused, never converted), vectors, colours and rectangles.
#pragma once

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace engine::fields {

inline bool Float(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e30) return false;
    out = static_cast<float>(d);
    return true;
}

// `n` numbers into out[0..n).
inline bool Floats(const nlohmann::json& v, std::size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!Float(v[i], out[i])) return false;
    }
    return true;
}

inline bool Vec2(const nlohmann::json& v, Vector2& out) {
    float f[2];
    if (!Floats(v, 2, f)) return false;
    out = {f[0], f[1]};
    return true;
}

// [r, g, b] or [r, g, b, a].
inline bool Colour(const nlohmann::json& v, Color& out) {
    float f[4] = {1, 1, 1, 1};
    if (!Floats(v, 4, f) && !Floats(v, 3, f)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

inline bool RectValue(const nlohmann::json& v, Rect& out) {
    float f[4];
    if (!Floats(v, 4, f)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

}  // namespace engine::fields
