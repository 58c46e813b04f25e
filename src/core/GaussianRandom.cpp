#include "core/GaussianRandom.h"

#include <cmath>

namespace Framework {

GaussianRandom::GaussianRandom(std::shared_ptr<SeededRandom> rand_)
    : rand(rand_ ? std::move(rand_) : std::make_shared<SeededRandom>(SeededRandom::FromClock())) {}

float GaussianRandom::NextGaussian() {
    const double sample1 = rand->NextDouble();
    return FromSamples(sample1, rand->NextDouble());
}

float GaussianRandom::FromSamples(double sample1, double sample2) {
    // Box-Muller, sine branch. u1 is taken from (0, 1] so that ln(u1) stays finite.
    const double u1 = 1.0 - sample1;
    const double u2 = sample2;
    const double standard = std::sqrt(-2.0 * std::log(u1)) * std::sin(6.283185307179586 * u2);
    return static_cast<float>(Mean + standard * StdDev);
}

}  // namespace Framework
