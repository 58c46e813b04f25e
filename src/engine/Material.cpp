/*
 * Stores a material as a shader name plus maps of named properties, and converts it from and to
 * JSON. Setters and FromJson fill the same maps, getters read them with a default for a missing
 * name, and Snapshot writes them out for logging. Texture scale and offset have no storage of
 * their own: they share one entry in the vector map. The shader is held by name and looked up when
 * asked for.
 */
#include "engine/Material.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/JsonText.h"
#include "engine/RenderLog.h"
#include "engine/Shader.h"

namespace engine {

Material::Material(const Shader& shader) : shaderName_(shader.GetName()) {}

Material::Material(const Material& source) : Object(source.GetName()), shaderName_(source.shaderName_) {
    CopyPropertiesFromMaterial(source);
    // The queue is copied here because CopyPropertiesFromMaterial leaves it alone, as it does the
    // shader.
    renderQueue_ = source.renderQueue_;
}

std::unique_ptr<Material> Material::CopyOf(const Material& source) { return std::make_unique<Material>(source); }

// Looked up afresh on each call, so the name stays valid as data even while no such shader can be
// found.
Ref<Shader> Material::shader() const { return Shader::Find(shaderName_); }

void Material::SetShader(const Shader* shader) {
    // A null or destroyed shader is ignored and the previous name stays.
    if (shader != nullptr && !shader->IsDestroyed()) shaderName_ = shader->GetName();
}

void Material::CopyPropertiesFromMaterial(const Material& source) {
    if (&source == this) return;
    floats_ = source.floats_;
    colors_ = source.colors_;
    vectors_ = source.vectors_;
    textures_ = source.textures_;
    matrices_ = source.matrices_;
    keywords_ = source.keywords_;
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
    auto it = matrices_.find(name);
    return it == matrices_.end() ? Matrix4x4::Identity() : it->second;
}

namespace {
// "_MainTex" gives "_MainTex_ST", an ordinary vector property that also shows up in GetVector,
// HasProperty and Snapshot.
std::string PlacementName(std::string_view texture) { return std::string(texture) + "_ST"; }
// (scale x, scale y, offset x, offset y) of a texture; scale 1 and offset 0 when unset.
template <class Map>
Vector4 Placement(const Map& vectors, std::string_view texture) {
    auto it = vectors.find(PlacementName(texture));
    return it == vectors.end() ? Vector4{1, 1, 0, 0} : it->second;
}
}  // namespace

Vector2 Material::GetTextureOffset(std::string_view name) const {
    const Vector4 p = Placement(vectors_, name);
    return {p.z, p.w};
}

void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
    // The whole vector is read first so that the scale survives. Setting offset (0.5, 0) on a
    // texture without a placement stores (1, 1, 0.5, 0).
    const Vector4 p = Placement(vectors_, name);
    vectors_[PlacementName(name)] = {p.x, p.y, offset.x, offset.y};
}

Vector2 Material::GetTextureScale(std::string_view name) const {
    const Vector4 p = Placement(vectors_, name);
    return {p.x, p.y};
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
    const Vector4 p = Placement(vectors_, name);
    vectors_[PlacementName(name)] = {scale.x, scale.y, p.z, p.w};
}

// A section comes into being with its first entry, which is how empty ones stay out. The result is
// not input for FromJson, which takes textures as names and rejects the objects written here.
nlohmann::json Material::Snapshot() const {
    nlohmann::json j;
    j["shader"] = shaderName_;
    j["renderQueue"] = renderQueue_;
    for (const auto& [k, v] : floats_) j["floats"][k] = v;
    for (const auto& [k, c] : colors_) j["colors"][k] = {c.r, c.g, c.b, c.a};
    for (const auto& [k, v] : vectors_) j["vectors"][k] = {v.x, v.y, v.z, v.w};
    // Written as one flat list of 16 numbers in storage order, column after column.
    for (const auto& [k, m] : matrices_) j["matrices"][k] = m.m;
    for (const auto& [k, t] : textures_) {
        const Texture* texture = t.Get();
        if (texture == nullptr) {
            // The name is kept with a null value, so the log still shows that the property exists.
            j["textures"][k] = nullptr;
            continue;
        }
        j["textures"][k] = {{"texture", RenderLog::Describe(texture)}, {"tag", texture->contentTag()}};
    }
    if (!keywords_.empty()) j["keywords"] = std::vector<std::string>(keywords_.begin(), keywords_.end());
    return j;
}


std::unique_ptr<Material> Material::Copy() const { return CopyOf(*this); }

bool Material::HasProperty(std::string_view name) const {
    // Presence goes by key: a texture property that holds none still counts.
    return floats_.contains(name) || colors_.contains(name) || vectors_.contains(name) || textures_.contains(name);
}

float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    // Clear is spelled out because a default Color is opaque black, with alpha 1.
    return it == colors_.end() ? Color::Clear() : it->second;
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vector4{} : it->second;
}

Ref<Texture> Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? Ref<Texture>() : it->second;
}

void Material::DisableKeyword(std::string_view keyword) {
    // Found first and erased by iterator, since lookup accepts a string_view while erasing by key
    // would need a std::string.
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.contains(keyword); }

namespace {

// JSON numbers are doubles; one beyond the float range saturates instead of overflowing.
float AsFloat(const nlohmann::json& v) {
    // Read as double and limited before the cast, because converting a double outside the float
    // range is undefined behaviour. 1e40 becomes the largest float.
    const double d = v.get<double>();
    constexpr double kMax = 3.4028234663852886e38;
    return static_cast<float>(d > kMax ? kMax : (d < -kMax ? -kMax : d));
}

// 2 to 4 numbers into `out`; missing components keep their value.
bool Numbers(const nlohmann::json& v, std::size_t minCount, float* out) {
    // The caller fills `out` with defaults beforehand. For a colour, [1, 0, 0] writes three values
    // and leaves alpha at 1. On false, `out` may be partly overwritten, so callers drop it.
    if (!v.is_array() || v.size() < minCount || v.size() > 4) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        out[i] = AsFloat(v[i]);
    }
    return true;
}

}  // namespace

// Builds the material section by section; an absent section leaves its defaults. The first
// malformed value ends the load, and the half-built material is freed with its unique_ptr. `error`
// may be null and is not touched on success.
std::unique_ptr<Material> Material::FromJson(std::string name, std::string_view json, const TextureResolver& resolve,
                                             std::string* error) {
    // Built before `name` is moved into the material, as later errors and warnings still need it.
    const std::string what = "material '" + name + "': ";
    auto fail = [&](std::string text) -> std::unique_ptr<Material> {
        if (error != nullptr) *error = what + std::move(text);
        return nullptr;
    };
    const auto doc = ParseJson(json);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");

    auto mat = std::make_unique<Material>();
    mat->SetName(std::move(name));
    if (auto s = doc.find("shader"); s != doc.end()) {
        if (!s->is_string()) return fail("\"shader\" is not a string");
        mat->shaderName_ = s->get<std::string>();
    }
    auto section = [&](const char* key) -> const nlohmann::json* {
        auto it = doc.find(key);
        return it == doc.end() ? nullptr : &*it;
    };
    if (auto* f = section("floats")) {
        if (!f->is_object()) return fail("\"floats\" is not an object");
        for (auto& [k, v] : f->items()) {
            if (!v.is_number()) return fail("float '" + k + "' is not a number");
            mat->floats_[k] = AsFloat(v);
        }
    }
    if (auto* c = section("colors")) {
        if (!c->is_object()) return fail("\"colors\" is not an object");
        for (auto& [k, v] : c->items()) {
            float rgba[4] = {0, 0, 0, 1};
            if (!Numbers(v, 3, rgba)) return fail("colour '" + k + "' needs 3 or 4 numbers");
            mat->colors_[k] = {rgba[0], rgba[1], rgba[2], rgba[3]};
        }
    }
    if (auto* vs = section("vectors")) {
        if (!vs->is_object()) return fail("\"vectors\" is not an object");
        for (auto& [k, v] : vs->items()) {
            float xyzw[4] = {0, 0, 0, 0};
            if (!Numbers(v, 2, xyzw)) return fail("vector '" + k + "' needs 2 to 4 numbers");
            mat->vectors_[k] = {xyzw[0], xyzw[1], xyzw[2], xyzw[3]};
        }
    }
    if (auto* t = section("textures")) {
        if (!t->is_object()) return fail("\"textures\" is not an object");
        for (auto& [k, v] : t->items()) {
            if (v.is_null()) {
                // An explicit null means no texture on purpose, so the resolver is not asked and
                // nothing is logged.
                mat->textures_[k] = nullptr;
                continue;
            }
            if (!v.is_string()) return fail("texture '" + k + "' is not an asset name");
            // Calling an empty std::function would throw, so without a resolver each named texture
            // counts as not found.
            Ref<Texture> tex = resolve ? resolve(v.get<std::string>()) : Ref<Texture>();
            if (!tex) Debug::LogWarning(what + "texture '" + v.get<std::string>() + "' for '" + k + "' not found");
            // Stored even when not found: the property then exists and reads as none.
            mat->textures_[k] = tex;
        }
    }
    if (auto* kw = section("keywords")) {
        if (!kw->is_array()) return fail("\"keywords\" is not a list");
        for (auto& v : *kw) {
            if (!v.is_string()) return fail("a keyword is not a string");
            // The set drops repeated keywords.
            mat->keywords_.insert(v.get<std::string>());
        }
    }
    return mat;
}

}  // namespace engine
