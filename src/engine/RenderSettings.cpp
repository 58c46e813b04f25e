/*
 * Keeps the fog in one file-wide record that the static getters read and the setters write
 * directly, with no range check, so what was set is what is read back.
 */
#include "engine/RenderSettings.h"

namespace engine {

namespace {

struct Fog {
    bool on = false;
    FogMode mode = FogMode::ExponentialSquared;
    float start = 0.0f;
    float end = 300.0f;
    float density = 0.01f;
    Color color{0.5f, 0.5f, 0.5f, 1.0f};
};

Fog g_fog;

}  // namespace

bool RenderSettings::fog() { return g_fog.on; }
void RenderSettings::SetFog(bool on) { g_fog.on = on; }
FogMode RenderSettings::fogMode() { return g_fog.mode; }
void RenderSettings::SetFogMode(FogMode mode) { g_fog.mode = mode; }
float RenderSettings::fogStartDistance() { return g_fog.start; }
void RenderSettings::SetFogStartDistance(float d) { g_fog.start = d; }
float RenderSettings::fogEndDistance() { return g_fog.end; }
void RenderSettings::SetFogEndDistance(float d) { g_fog.end = d; }
float RenderSettings::fogDensity() { return g_fog.density; }
void RenderSettings::SetFogDensity(float d) { g_fog.density = d; }
Color RenderSettings::fogColor() { return g_fog.color; }
void RenderSettings::SetFogColor(Color c) { g_fog.color = c; }
// Assigning a fresh record brings back the member defaults above, so a new field needs only its
// own initializer to be reset as well.
void RenderSettings::Reset() { g_fog = {}; }

}  // namespace engine
