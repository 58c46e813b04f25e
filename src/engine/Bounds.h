// An axis-aligned box given by its centre and half-size.
#pragma once

#include <algorithm>

#include "engine/Math.h"

namespace engine {

struct Bounds {
    Vector3 center{};
    Vector3 extents{};

    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    // Grows the box to include the point.
    void Encapsulate(Vector3 p) {
        const Vector3 lo = min(), hi = max();
        SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                  {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    friend bool operator==(const Bounds& a, const Bounds& b) = default;
};

}  // namespace engine
