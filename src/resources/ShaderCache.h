// Shaders by name: the ones scripts registered, else the engine's own lookup. Main thread only.
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/Shader.h"
#include "engine/Type.h"

namespace Framework {

class ShaderCache : public engine::Typed {
    KIV_TYPE(ShaderCache, engine::Typed, "Framework.ShaderCache")

    // Registers the shader under its own name, replacing one of the same name; null is ignored.
    static void AddShader(engine::Shader* s);
    // The registered shader of that name while it lives, else the engine's, else null.
    static engine::Shader* Find(const std::string& shaderName);
    // Forgets every registered shader (between tests).
    static void ResetForTesting();
};

}  // namespace Framework
