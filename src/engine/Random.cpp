/*
 * Draws from one shared generator with a fixed starting seed, so runs repeat. The ranges and the
 * sphere build on value(), which empties the test queue before it touches the generator.
 */
#include "engine/Random.h"

#include <cmath>
#include <deque>
#include <random>

namespace engine {

namespace {

struct State {
    std::mt19937 generator{0x5eed1234u};
    std::deque<float> queued;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

float Random::value() {
    State& s = S();
    if (!s.queued.empty()) {
        const float v = s.queued.front();
        s.queued.pop_front();
        return v;
    }
    // 24 random bits over 2^24 - 1, so both 0 and 1 can come out.
    return static_cast<float>(s.generator() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
    // Returns without a draw, so a queued value stays for the next call.
    if (max <= min) return min;
    // Widened first, because max - min can overflow int.
    const auto span = static_cast<long long>(max) - min;
    auto offset = static_cast<long long>(std::floor(static_cast<double>(value()) * static_cast<double>(span)));
    // value() can be exactly 1: Range(2, 5) then gets offset 3, which is cut to 2 and gives 4.
    if (offset >= span) offset = span - 1;
    return static_cast<int>(min + offset);
}

Vector3 Random::insideUnitSphere() {
    // Rejection from the cube keeps the points uniform; queued values feed it like any draw.
    for (int tries = 0; tries < 64; ++tries) {
        const Vector3 p{value() * 2 - 1, value() * 2 - 1, value() * 2 - 1};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
    return Vector3{};
}

// Queued values stay and are still returned first.
void Random::InitState(std::uint32_t seed) { S().generator.seed(seed); }

void Random::QueueValuesForTesting(std::initializer_list<float> values) {
    S().queued.insert(S().queued.end(), values.begin(), values.end());
}

void Random::ResetForTesting() {
    S().queued.clear();
    S().generator.seed(0x5eed1234u);
}

}  // namespace engine
