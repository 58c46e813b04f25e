// A material as data: the name of its shader, named float, colour, vector and texture properties
// and the enabled shader keywords. Nothing is rendered; effects read and write the properties.
#pragma once

#include <functional>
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

class Material : public Object {
    KIV_TYPE(Material, Object, "Engine.Material")

    Material() = default;
    explicit Material(std::string shaderName) : shaderName_(std::move(shaderName)) {}

    // A new material with the source's name, shader, properties and keywords.
    static std::unique_ptr<Material> CopyOf(const Material& source);
    // Takes every property and keyword of `source` (the shader stays).
    void CopyPropertiesFromMaterial(const Material& source);

    const std::string& shaderName() const { return shaderName_; }
    void SetShaderName(std::string name) { shaderName_ = std::move(name); }

    // True when the material has a property of that name, of any kind.
    bool HasProperty(std::string_view name) const;

    // Missing properties read as 0, clear, zero and none.
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value) { colors_[std::string(name)] = value; }
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value) { vectors_[std::string(name)] = value; }
    Ref<Texture> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Ref<Texture> value) { textures_[std::string(name)] = std::move(value); }

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Sorted.
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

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
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace engine
