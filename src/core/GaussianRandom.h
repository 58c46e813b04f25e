// Normally distributed numbers (mean 0, standard deviation 1). Not to be shared between threads.
#pragma once

#include <memory>

#include "core/SeededRandom.h"

namespace Framework {

class GaussianRandom {
public:
    // Draws from rand; without one, from a new generator seeded from the clock.
    explicit GaussianRandom(std::shared_ptr<SeededRandom> rand = nullptr);

    float NextGaussian();

    // The transform behind NextGaussian, from two uniform samples in [0, 1).
    static float FromSamples(double sample1, double sample2);

    const std::shared_ptr<SeededRandom>& Generator() const { return rand; }

private:
    static constexpr double Mean = 0;
    static constexpr double StdDev = 1;
    std::shared_ptr<SeededRandom> rand;
};

}  // namespace Framework
