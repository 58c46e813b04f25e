// What the graphics device can do, as effects ask before they switch on. Headless, so every answer
// is a setting that tests change through RenderTestControl; by default the device runs image
// effects, every render-texture format and every shader, at shader level 45 without compute
// shaders, and renders without HDR output. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/RenderTexture.h"

namespace engine {

class SystemInfo {
public:
    SystemInfo() = delete;
    static bool supportsImageEffects();
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static int graphicsShaderLevel();
    static bool supportsComputeShaders();
};

// Test control of the headless device and of the render log's script access.
class RenderTestControl {
public:
    RenderTestControl() = delete;
    static void SetImageEffectsSupported(bool supported);
    static void SetFormatSupported(RenderTextureFormat format, bool supported);
    static void SetShaderLevel(int level);
    static void SetComputeShadersSupported(bool supported);
    // Whether the shader of that name runs on the device (Shader::isSupported).
    static void SetShaderSupported(std::string_view shaderName, bool supported);
    static bool ShaderSupported(std::string_view shaderName);
    // HDR output: a camera that allows HDR renders into half-float ARGB while it is on.
    static void SetHdrOutput(bool on);
    static bool hdrOutput();

    // Whether scripts get the test-render module (Engine.TestRender): off unless a test or the
    // player's --render-log turns it on, before the script state is bound.
    static void SetScriptControlEnabled(bool enabled);
    static bool scriptControlEnabled();

    // The defaults above (the script switch stays).
    static void Reset();
};

}  // namespace engine
