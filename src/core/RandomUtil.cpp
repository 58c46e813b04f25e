/*
 * Decides percentage hits and draws integers from two kinds of generator. Hits share one generator
 * that lives for the whole program, so successive calls continue one sequence. GenerateRandom
 * builds a new generator from LocalTicks for every value.
 */
#include "core/RandomUtil.h"

#include <chrono>
#include <ctime>

namespace Framework {

namespace {
// 100 ns ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochTicks = 621355968000000000LL;
}  // namespace

SeededRandom& RandomUtil::HitGenerator() {
    static SeededRandom generator = SeededRandom::FromClock();
    return generator;
}

bool RandomUtil::IsHitPercent(float percent) {
    const float scaled = percent * 1000.0f;
    // Truncation toward zero; anything at or beyond the ends decides the same way as the ends.
    int p = 0;
    // The range is tested before the cast because converting an out-of-range float to int is
    // undefined. NaN fails both tests and leaves p at 0. For example, 0.25 becomes 250.
    if (scaled >= 1000.0f) {
        p = 1000;
    } else if (scaled > 0.0f) {
        p = static_cast<int>(scaled);
    }
    return IsHitPercent(p);
}

bool RandomUtil::IsHitPercent(int p) {
    if (p >= 1000) {
        return true;
    }
    if (p <= 0) {
        return false;
    }
    return HitGenerator().Next(1000) <= p;
}

std::int64_t RandomUtil::LocalTicks() {
    const auto now = std::chrono::system_clock::now();
    const std::int64_t unix100ns =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(now.time_since_epoch())
            .count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC: at UTC+8, 28800 seconds add 288000000000 ticks.
    return unix100ns + static_cast<std::int64_t>(local.tm_gmtoff) * 10000000LL + kEpochTicks;
}

int RandomUtil::GenerateRandom(int max) {
    // Two calls within the same tick get the same seed and therefore the same value.
    SeededRandom generator(static_cast<std::uint32_t>(LocalTicks()));
    return generator.Next(max);
}

std::vector<int> RandomUtil::GenerateRandom(int iMax, int iNum) {
    std::vector<int> values;
    if (iNum <= 0) {
        return values;
    }
    values.reserve(static_cast<std::size_t>(iNum));
    for (int i = 0; i < iNum; ++i) {
        const std::uint32_t seed = static_cast<std::uint32_t>(LocalTicks()) * static_cast<std::uint32_t>(i);
        SeededRandom generator(seed);
        values.push_back(generator.Next(iMax));
    }
    return values;
}

}  // namespace Framework
