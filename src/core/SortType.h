// Sort order of the scrolling list's cells.
#pragma once

#include <cstdint>

namespace Framework {

enum class SortType : std::int32_t {
    None = 0,
    Up = 1,
    Down = 2,
};

}  // namespace Framework
