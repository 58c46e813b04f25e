// A material as data: the name of its shader, its render queue, named float, colour, vector, matrix
// and texture properties and the enabled shader keywords. Nothing is rendered; effects read and
// write the properties, and blits log a snapshot of them.
#pragma once

#include <functional>

#include <nlohmann/json_fwd.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"

namespace engine {

class Shader;

class Material : public Object {
    KIV_TYPE(Material, Object, "Engine.Material")

    Material() = default;
    explicit Material(std::string shaderName) : shaderName_(std::move(shaderName)) {}
    explicit Material(const Shader& shader);
    // A new material (its own identity) with the source's name, shader, queue, properties and
    // keywords.
    Material(const Material& source);
    Material& operator=(const Material&) = delete;
    // A new material with the same name, shader, properties and keywords.
    std::unique_ptr<Material> Copy() const;

    // A new material with the source's name, shader, properties and keywords.
    static std::unique_ptr<Material> CopyOf(const Material& source);
    // Takes every property and keyword of `source` (the shader stays).
    void CopyPropertiesFromMaterial(const Material& source);

    const std::string& shaderName() const { return shaderName_; }
    void SetShaderName(std::string name) { shaderName_ = std::move(name); }
    // The live shader asset of the material's shader name, or none; setting one takes its name.
    Ref<Shader> shader() const;
    void SetShader(const Shader* shader);

    // The drawing order of transparent effects: lower queues draw first.
    static constexpr int kGeometryQueue = 2000;
    int renderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // The main colour: the colour property "_Color".
    static constexpr const char* kMainColor = "_Color";
    Color color() const { return GetColor(kMainColor); }
    void SetMainColor(Color value) { SetColor(kMainColor, value); }

    // True when the material has a property of that name, of any kind.
    bool HasProperty(std::string_view name) const;

    // Missing properties read as 0, clear, zero and none.
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    // Integers are kept as float properties, as shaders read them.
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value) { colors_[std::string(name)] = value; }
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value) { vectors_[std::string(name)] = value; }
    Ref<Texture> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Ref<Texture> value) { textures_[std::string(name)] = std::move(value); }
    Matrix4x4 GetMatrix(std::string_view name) const;  // identity when missing
    void SetMatrix(std::string_view name, const Matrix4x4& value) { matrices_[std::string(name)] = value; }

    // A texture's placement: the vector property "<name>_ST" holds (scale x, scale y, offset x,
    // offset y); a texture without one reads scale (1, 1) and offset (0, 0).
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 offset);
    Vector2 GetTextureScale(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 scale);
    // The main texture "_MainTex" and its placement.
    static constexpr const char* kMainTexture = "_MainTex";
    Ref<Texture> mainTexture() const { return GetTexture(kMainTexture); }
    void SetMainTexture(Ref<Texture> texture) { SetTexture(kMainTexture, std::move(texture)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset(kMainTexture); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset(kMainTexture, offset); }
    Vector2 mainTextureScale() const { return GetTextureScale(kMainTexture); }
    void SetMainTextureScale(Vector2 scale) { SetTextureScale(kMainTexture, scale); }

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Sorted.
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

    // Every property at this moment, as plain values: {"shader", "renderQueue", "floats",
    // "colors", "vectors", "matrices", "textures" (each texture as the render log names it, with
    // its content tag), "keywords"}; empty sections are left out.
    nlohmann::json Snapshot() const;

    // Finds a texture by asset name for a material being loaded; none when it cannot.
    using TextureResolver = std::function<Ref<Texture>(const std::string& assetName)>;

    // From the material file:
    //   {"shader": "UI/Default", "floats": {"_Cutoff": 0.5}, "colors": {"_Color": [1, 0, 0, 1]},
    //    "vectors": {"_Offset": [0, 1, 0, 0]}, "textures": {"_MainTex": "<asset name>"},
    //    "keywords": ["ALPHA_ON"]}
    // Colours take 3 or 4 numbers, vectors 2 to 4. A texture the resolver cannot find is left unset
    // with a warning; anything malformed gives null and `error`.
    static std::unique_ptr<Material> FromJson(std::string name, std::string_view json, const TextureResolver& resolve,
                                              std::string* error);

protected:
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    std::string shaderName_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Ref<Texture>, std::less<>> textures_;
    std::map<std::string, Matrix4x4, std::less<>> matrices_;
    int renderQueue_ = kGeometryQueue;
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace engine
