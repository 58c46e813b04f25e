// The process's C++ heap allocations so far (bench/common/AllocCounter.cpp replaces operator new;
// link it into the benchmark).
#pragma once

#include <cstdint>

namespace benchalloc {
std::uint64_t AllocationCount();
}
