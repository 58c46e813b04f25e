/*
 * Keeps a name-to-shader table filled by AddShader and consulted by Find before the engine's own
 * lookup.
 */
#include "resources/ShaderCache.h"

#include <unordered_map>

namespace Framework {

namespace {
std::unordered_map<std::string, engine::Ref<engine::Shader>>& AllShaders() {
    // Created on first use, so it does not depend on the initialisation order of other globals.
    static std::unordered_map<std::string, engine::Ref<engine::Shader>> allShaders;
    return allShaders;
}
}  // namespace

void ShaderCache::AddShader(engine::Shader* s) {
    if (s == nullptr || s->IsDestroyed()) return;
    AllShaders()[s->GetName()] = engine::Ref<engine::Shader>(s);
}

engine::Shader* ShaderCache::Find(const std::string& shaderName) {
    const auto& all = AllShaders();
    // An entry whose shader has been destroyed tests false and falls through to the engine's
    // lookup; the entry itself stays in the table.
    if (auto it = all.find(shaderName); it != all.end() && it->second) return it->second.Get();
    return engine::Shader::Find(shaderName).Get();
}

void ShaderCache::ResetForTesting() { AllShaders().clear(); }

}  // namespace Framework
