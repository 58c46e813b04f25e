/*
 * Looks shaders up by name among the stored assets, asks the render test settings about support,
 * and extracts a shader's name from its source text.
 */
#include "engine/Shader.h"

#include "engine/AssetStore.h"
#include "engine/SystemInfo.h"

namespace engine {

bool Shader::isSupported() const { return RenderTestControl::ShaderSupported(GetName()); }

Ref<Shader> Shader::Find(std::string_view name) {
    for (auto& shader : AssetStore::FindAll<Shader>()) {
        if (shader->GetName() == name) return shader;
    }
    return nullptr;
}

std::string Shader::NameFromSource(std::string_view source, std::string_view fallbackName) {
    constexpr std::string_view kKey = "Shader \"";
    const auto at = source.find(kKey);
    if (at != std::string_view::npos) {
        const auto begin = at + kKey.size();
        const auto end = source.find('"', begin);
        const auto eol = source.find('\n', begin);
        // `Shader "UI/Default" {` gives UI/Default. An empty name, or a quote not closed on the
        // same line, gives the fallback; later occurrences of the key are not tried.
        if (end != std::string_view::npos && end > begin && (eol == std::string_view::npos || end < eol)) {
            return std::string(source.substr(begin, end - begin));
        }
    }
    return std::string(fallbackName);
}

}  // namespace engine
