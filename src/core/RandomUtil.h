// Percentage hits and clock-seeded integer draws.
#pragma once

#include <cstdint>
#include <vector>

#include "core/SeededRandom.h"

namespace Framework {

class RandomUtil {
public:
    RandomUtil() = delete;

    // percent is a fraction (1 means always); it is truncated to thousandths first.
    static bool IsHitPercent(float percent);
    // p in thousandths: always at 1000 or more, never at 0 or less; otherwise a draw r in
    // 0..999 hits when r <= p, so the chance is (p + 1) / 1000. Main thread only.
    static bool IsHitPercent(int p);

    // The first draw in [0, max) of a generator seeded with the low 32 bits of the current local
    // time in 100 ns ticks. std::invalid_argument for a negative max.
    static int GenerateRandom(int max);
    // iNum draws; draw i is the first of a generator seeded with (low 32 bits of the current
    // ticks) × i, wrapping at 32 bits, so the first draw always comes from seed 0. Values may
    // repeat. Empty for iNum <= 0.
    static std::vector<int> GenerateRandom(int iMax, int iNum);

    // The current local time in 100 ns ticks since 0001-01-01.
    static std::int64_t LocalTicks();

    // The generator percentage hits draw from (main thread only).
    static SeededRandom& HitGenerator();
};

}  // namespace Framework
