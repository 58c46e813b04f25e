// Gives one skeletal character's renderer a private copy of its material, so that shader values,
// textures and keywords set here change this character alone, and computes the character's
// world height range for a dissolve shader. The renderer itself keeps its shared materials; each
// time a camera is about to render the object, the copy goes in as its first material, over
// whatever the skeletal runtime assigned during the frame. Main thread only.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"

namespace engine {
class MeshFilter;
class Renderer;
}  // namespace engine

namespace Kiv {

class SkeltaOverrideRenderer : public engine::Component {
    KIV_TYPE(SkeltaOverrideRenderer, engine::Component, "Kiv.SkeltaOverrideRenderer")

    // The vector property that UpdateWorldRangeY writes.
    static inline std::string dissolveRangePropName = "_DissolveRange";

    // The renderer of the object, looked up once and kept; none when there is none.
    engine::Renderer* theRenderer();
    engine::Material* instanceMaterial() const { return _instanceMaterial.Get(); }
    bool hasInstanceMaterial() const { return static_cast<bool>(_instanceMaterial); }

    // Makes the private copy when there is none; true when a copy exists (false without a
    // renderer).
    bool GetMaterial();

    // Setters make the copy first; without a renderer they raise std::logic_error.
    void SetFloat(const std::string& name, float value);
    void SetInt(const std::string& name, int value);
    void SetColor(const std::string& name, engine::Color value);
    void SetVector(const std::string& name, engine::Vector4 value);
    void SetMatrix(const std::string& name, const engine::Matrix4x4& value);
    void SetTexture(const std::string& name, engine::Texture* value);
    void EnableKeyword(const std::string& keyword, bool enable);
    // Getters read the copy, else the renderer's shared material, and make no copy; with neither
    // they raise std::logic_error.
    float GetFloat(const std::string& name);
    int GetInt(const std::string& name);
    engine::Color GetColor(const std::string& name);
    engine::Vector4 GetVector(const std::string& name);
    engine::Matrix4x4 GetMatrix(const std::string& name);
    engine::Texture* GetTexture(const std::string& name);
    bool IsKeywordEnabled(const std::string& keyword);

    // With a copy and a mesh on the object's mesh holder: the lowest and highest world y of the
    // pivot and of the mesh's left, right and upper corners go to the copy as
    // (lowest, highest, 0, 0) under dissolveRangePropName. Otherwise nothing.
    void UpdateWorldRangeY();
    engine::Vector4 worldRangeY() const { return _cacheVector4; }

    void Start() override { theRenderer(); }
    unsigned renderHooks() const override { return kWillRenderObject; }
    void OnWillRenderObject() override;

private:
    engine::Material& Writable(const char* operation);
    const engine::Material& Readable(const char* operation);

    engine::Ref<engine::Renderer> _theRenderer;
    engine::Ref<engine::Material> _instanceMaterial;
    engine::Ref<engine::MeshFilter> _meshFilter;
    engine::Vector4 _cacheVector4{0, 0, 0, 0};
};

}  // namespace Kiv
