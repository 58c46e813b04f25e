// The scene's render settings that code reads and sets: the fog. Headless, so fog is only kept.
// The settings go back to their defaults when the player is torn down. Main thread only.
#pragma once

#include "engine/Math.h"

namespace engine {

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
public:
    static bool fog();
    static void SetFog(bool on);
    static FogMode fogMode();
    static void SetFogMode(FogMode mode);
    static float fogStartDistance();
    static void SetFogStartDistance(float d);
    static float fogEndDistance();
    static void SetFogEndDistance(float d);
    static float fogDensity();
    static void SetFogDensity(float d);
    static Color fogColor();
    static void SetFogColor(Color c);

    static void Reset();
};

}  // namespace engine
