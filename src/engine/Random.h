// The engine's process-wide random numbers: one seeded generator shared by every caller on the
// main thread. Tests queue exact values: each queued value is what the next `value` read returns
// (and what the next Range and insideUnitSphere draws are built from), before the generator is
// used again.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/Math.h"

namespace engine {

class Random {
public:
    // Uniform in [0, 1], both ends included.
    static float value();
    // Uniform in [min, max], both ends included (the two may come in either order).
    static float Range(float min, float max);
    // Uniform integer in [min, max); min itself when max <= min.
    static int Range(int min, int max);
    // Uniform inside the unit sphere (length at most 1).
    static Vector3 insideUnitSphere();
    static void InitState(std::uint32_t seed);

    // Test control: the next draws of `value` return these, in order.
    static void QueueValuesForTesting(std::initializer_list<float> values);
    static void ResetForTesting();
};

}  // namespace engine
