// A pseudo-random generator whose draws are reproducible for a given seed.
#pragma once

#include <cstdint>
#include <random>

namespace Framework {

class SeededRandom {
public:
    explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
    // Seeded from the clock.
    static SeededRandom FromClock();

    // Uniform in [0, 1).
    double NextDouble();
    // Uniform in [0, maxExclusive); 0 when maxExclusive is 0; std::invalid_argument when negative.
    int Next(int maxExclusive);

private:
    std::mt19937 engine_;
};

}  // namespace Framework
