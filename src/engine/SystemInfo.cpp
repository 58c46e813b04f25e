/*
 * Answers capability queries from one in-process settings record rather than from a real device.
 * The setters of RenderTestControl write that record and the getters of both classes read it
 * through S(), so a change shows at the next query. Nothing here locks it.
 */
#include "engine/SystemInfo.h"

#include <map>
#include <set>

namespace engine {

namespace {
struct State {
    bool imageEffects = true;
    // Holds just the refused formats, so a format that was never set counts as supported.
    std::set<int> unsupportedFormats;
    int shaderLevel = 45;
    bool compute = false;
    // The transparent std::less<> lets ShaderSupported search by string_view without building a
    // string.
    std::map<std::string, bool, std::less<>> shaders;
    bool hdrOutput = false;
    bool scripts = false;
};
State& S() {
    // Built on the first call, so it is ready whenever a caller first needs it.
    static State state;
    return state;
}
}  // namespace

bool SystemInfo::supportsImageEffects() { return S().imageEffects; }
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
    return !S().unsupportedFormats.contains(static_cast<int>(format));
}
int SystemInfo::graphicsShaderLevel() { return S().shaderLevel; }
bool SystemInfo::supportsComputeShaders() { return S().compute; }

void RenderTestControl::SetImageEffectsSupported(bool supported) { S().imageEffects = supported; }
void RenderTestControl::SetFormatSupported(RenderTextureFormat format, bool supported) {
    if (supported) {
        S().unsupportedFormats.erase(static_cast<int>(format));
    } else {
        S().unsupportedFormats.insert(static_cast<int>(format));
    }
}
void RenderTestControl::SetShaderLevel(int level) { S().shaderLevel = level; }
void RenderTestControl::SetComputeShadersSupported(bool supported) { S().compute = supported; }
void RenderTestControl::SetShaderSupported(std::string_view shaderName, bool supported) {
    S().shaders[std::string(shaderName)] = supported;
}
bool RenderTestControl::ShaderSupported(std::string_view shaderName) {
    auto it = S().shaders.find(shaderName);
    // A name that was never set counts as supported.
    return it == S().shaders.end() || it->second;
}
void RenderTestControl::SetHdrOutput(bool on) { S().hdrOutput = on; }
bool RenderTestControl::hdrOutput() { return S().hdrOutput; }
void RenderTestControl::SetScriptControlEnabled(bool enabled) { S().scripts = enabled; }
bool RenderTestControl::scriptControlEnabled() { return S().scripts; }

void RenderTestControl::Reset() {
    const bool scripts = S().scripts;
    // Puts every field back to its initialiser, which would also switch script control off; hence
    // the copy taken before.
    S() = State{};
    S().scripts = scripts;
}

}  // namespace engine
