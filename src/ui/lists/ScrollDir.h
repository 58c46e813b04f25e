// Axes and turning senses shared by every recycling list. A ScrollDir value doubles as the index
// of a 2D vector's component or of a rectangle's size (0 = x / width, 1 = y / height).
#pragma once

#include <cstdint>

namespace Framework {

enum class ScrollDir : std::int32_t {
    Horizontal = 0,
    Vertical = 1,
};

enum class ScrollRotateDir : std::int32_t {
    CW = 0,
    CCW = 1,
};

// The axis index of a direction and the other axis.
inline int AxisOf(ScrollDir d) { return d == ScrollDir::Horizontal ? 0 : 1; }
inline int CrossAxisOf(ScrollDir d) { return d == ScrollDir::Horizontal ? 1 : 0; }

}  // namespace Framework
