/*
 * Draws doubles and bounded integers from a Mersenne Twister, each taking two engine outputs.
 */
#include "core/SeededRandom.h"

#include <chrono>
#include <stdexcept>

namespace Framework {

SeededRandom SeededRandom::FromClock() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Folds the upper half into the lower before the cut to 32 bits.
    return SeededRandom(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

double SeededRandom::NextDouble() {
    // 53 random bits.
    const std::uint64_t hi = engine_() >> 5;
    // 27 high and 26 low bits, divided by 2^53, stay below 1.
    const std::uint64_t lo = engine_() >> 6;
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

int SeededRandom::Next(int maxExclusive) {
    if (maxExclusive < 0) {
        throw std::invalid_argument("SeededRandom.Next: maxExclusive must not be negative");
    }
    // Truncates: 0.75 with a limit of 10 gives 7.
    return static_cast<int>(NextDouble() * maxExclusive);
}

}  // namespace Framework
