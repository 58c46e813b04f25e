/*
 * Keeps what a renderer would draw and works out its world box. Subclasses give a box in local
 * space through LocalBounds, and Renderer::bounds carries it through the transform. SetField reads
 * named JSON values and passes names it does not know to its base class, ending in Component.
 * Materials sit in materials_ with a parallel owned_ flag per slot; the two must keep the same
 * length, and a set flag means this renderer destroys that slot's material.
 */
#include "engine/Renderer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Transform.h"

namespace engine {

namespace {

constexpr const char* kDefaultShader = "Standard";

// Gives false at the first bad element, when earlier ones may already be written to out, so
// callers pass a scratch array and copy from it after success.
bool Numbers(const nlohmann::json& v, std::size_t count, float* out) {
    if (!v.is_array() || v.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!v[i].is_number()) return false;
        const double d = v[i].get<double>();
        if (!std::isfinite(d)) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// The box around the eight corners of a local box after the object's transform.
Bounds ToWorld(const Transform& t, const Bounds& local) {
    const Vector3 lo = local.min(), hi = local.max();
    Bounds out(t.TransformPoint(lo), {});
    // Each bit of i picks high or low for one axis: 5 (binary 101) gives hi.x, lo.y, hi.z. Corner
    // 0 is the starting point above. All eight are needed because rotation can make any corner the
    // outermost.
    for (int i = 1; i < 8; ++i) {
        out.Encapsulate(t.TransformPoint({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
    }
    return out;
}

}  // namespace

Material* Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0].Get(); }

void Renderer::SetSharedMaterial(Material* material) {
    if (materials_.empty()) {
        materials_.emplace_back();
        owned_.push_back(false);
    }
    // Handing back the material already in the slot keeps its owned flag; without this return, an
    // own copy would be destroyed and then stored again.
    if (materials_[0].Get() == material) return;
    DropInstance(0);
    materials_[0] = Ref<Material>(material);
}

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    for (const auto& m : materials_) out.push_back(m.Get());
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& materials) {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        // Own copies are destroyed before the list is overwritten, both in slots that change and
        // in slots past the new end. An own copy given back in its own slot survives with its
        // flag.
        if (i >= materials.size() || materials_[i].Get() != materials[i]) DropInstance(i);
    }
    materials_.assign(materials.begin(), materials.end());
    owned_.resize(materials_.size(), false);
}

Material* Renderer::material() {
    if (materials_.empty()) {
        materials_.emplace_back();
        owned_.push_back(false);
    }
    // Repeated calls return the same copy. If that copy was destroyed elsewhere, the slot reads as
    // null and a new default material takes its place.
    if (owned_[0] && materials_[0]) return materials_[0].Get();
    Material* shared = materials_[0].Get();
    std::unique_ptr<Material> copy = shared != nullptr ? shared->Copy() : std::make_unique<Material>(kDefaultShader);
    copy->SetName((shared != nullptr ? shared->GetName() : std::string("Default-Material")) + " (Instance)");
    materials_[0] = AssetStore::Add(std::move(copy));
    owned_[0] = true;
    return materials_[0].Get();
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        // The first slot goes through material(), so it gets a default material when empty, while
        // later empty slots stay null. An empty list stays empty, unlike with material().
        if (i == 0) {
            out.push_back(material());
            continue;
        }
        if (!owned_[i] || !materials_[i]) {
            Material* shared = materials_[i].Get();
            if (shared != nullptr) {
                auto copy = shared->Copy();
                copy->SetName(shared->GetName() + " (Instance)");
                materials_[i] = AssetStore::Add(std::move(copy));
                owned_[i] = true;
            }
        }
        out.push_back(materials_[i].Get());
    }
    return out;
}

// Leaves the reference in the slot alone: callers overwrite it next or are being destroyed.
void Renderer::DropInstance(std::size_t slot) {
    if (slot < owned_.size() && owned_[slot]) {
        Object::Destroy(materials_[slot].Get());
        owned_[slot] = false;
    }
}

Bounds Renderer::bounds() const { return ToWorld(transform(), LocalBounds()); }

// A known name with a value of the wrong type gives false and leaves the field as it was.
bool Renderer::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "sortingOrder") {
        if (!value.is_number_integer()) return false;
        sortingOrder_ = value.get<int>();
        return true;
    }
    if (name == "sortingLayerName") {
        if (!value.is_string()) return false;
        sortingLayerName_ = value.get<std::string>();
        return true;
    }
    return Component::SetField(name, value);
}

Renderer::~Renderer() {
    for (std::size_t i = 0; i < materials_.size(); ++i) DropInstance(i);
}

void Renderer::CopyFields(const Renderer& source) {
    // The copy draws with the same materials; an own copy of the source's becomes shared by both.
    materials_ = source.materials_;
    // With the flags copied, both renderers would destroy the same material.
    owned_.assign(materials_.size(), false);
    sortingOrder_ = source.sortingOrder_;
    sortingLayerName_ = source.sortingLayerName_;
}

bool MeshRenderer::SetField(std::string_view name, const nlohmann::json& value) {
    float v[3];
    if (name == "mesh") {
        if (!value.is_string()) return false;
        meshName_ = value.get<std::string>();
        return true;
    }
    if (name == "center") {
        if (!Numbers(value, 3, v)) return false;
        localBounds_.center = {v[0], v[1], v[2]};
        return true;
    }
    if (name == "size") {
        if (!Numbers(value, 3, v)) return false;
        // Extents are half sizes: [2, 4, 6] is stored as (1, 2, 3).
        localBounds_.extents = Vector3{v[0], v[1], v[2]} * 0.5f;
        return true;
    }
    return Renderer::SetField(name, value);
}

void MeshRenderer::CopyFields(const MeshRenderer& source) {
    Renderer::CopyFields(source);
    meshName_ = source.meshName_;
    localBounds_ = source.localBounds_;
}

std::vector<Transform*> SkinnedMeshRenderer::bones() const {
    std::vector<Transform*> out;
    out.reserve(bones_.size());
    // Destroyed bones keep their place as null, so the other indices do not shift.
    for (const Ref<Transform>& b : bones_) out.push_back(b.Get());
    return out;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
    bones_.assign(bones.begin(), bones.end());
}

void SkinnedMeshRenderer::CopyFields(const SkinnedMeshRenderer& source) {
    Renderer::CopyFields(source);
    mesh_ = source.mesh_;
    bones_ = source.bones_;
}

Bounds SkinnedMeshRenderer::LocalBounds() const {
    const Mesh* m = mesh_.Get();
    return m == nullptr ? Bounds{} : m->bounds();
}

Bounds SpriteRenderer::LocalBounds() const {
    const Sprite* s = sprite_.Get();
    if (s == nullptr || s->pixelsPerUnit() <= 0) return {};
    const float ppu = s->pixelsPerUnit();
    const Vector2 pivot = s->pivot();
    const float w = s->rect().width / ppu, h = s->rect().height / ppu;
    // The pivot, in pixels, lands on the local origin. A 100 x 50 sprite at 100 pixels per unit
    // with pivot (50, 25) spans (-0.5, -0.25) to (0.5, 0.25). Flipping does not enter.
    const Vector3 lo{-pivot.x / ppu, -pivot.y / ppu, 0};
    Bounds b;
    b.SetMinMax(lo, {lo.x + w, lo.y + h, 0});
    return b;
}

bool SpriteRenderer::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "color") {
        float v[4];
        if (!Numbers(value, 4, v)) return false;
        color_ = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (name == "flipX" || name == "flipY") {
        if (!value.is_boolean()) return false;
        (name == "flipX" ? flipX_ : flipY_) = value.get<bool>();
        return true;
    }
    return Renderer::SetField(name, value);
}

void SpriteRenderer::CopyFields(const SpriteRenderer& source) {
    Renderer::CopyFields(source);
    sprite_ = source.sprite_;
    color_ = source.color_;
    flipX_ = source.flipX_;
    flipY_ = source.flipY_;
}

void LineRenderer::SetPositionCount(int count) { positions_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount()) return;
    positions_[static_cast<std::size_t>(index)] = position;
}

Bounds LineRenderer::LocalBounds() const {
    if (positions_.empty()) return {};
    // World-space points are brought into the local space, so bounds() maps them back.
    auto local = [this](Vector3 p) { return useWorldSpace_ ? transform().InverseTransformPoint(p) : p; };
    // The first point seeds the box, so the origin is not pulled in. For a rotated object,
    // bounds() can be larger than the points need, as it encloses the corners of this local box.
    // Line widths are not counted.
    Bounds b(local(positions_[0]), {});
    for (const Vector3& p : positions_) b.Encapsulate(local(p));
    return b;
}

bool LineRenderer::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "positions") {
        if (!value.is_array()) return false;
        // Points are gathered aside, so one bad entry leaves the old line untouched. An empty
        // array is valid and clears it.
        std::vector<Vector3> points;
        for (const auto& p : value) {
            float v[3];
            if (!Numbers(p, 3, v)) return false;
            points.push_back({v[0], v[1], v[2]});
        }
        positions_ = std::move(points);
        return true;
    }
    if (name == "startWidth" || name == "endWidth") {
        if (!value.is_number()) return false;
        (name == "startWidth" ? startWidth_ : endWidth_) = value.get<float>();
        return true;
    }
    if (name == "useWorldSpace" || name == "loop") {
        if (!value.is_boolean()) return false;
        (name == "loop" ? loop_ : useWorldSpace_) = value.get<bool>();
        return true;
    }
    return Renderer::SetField(name, value);
}

// Each CopyFields runs its base's first and then lists its own fields by hand, so a new field has
// to be added here or the copy will not receive it.
void LineRenderer::CopyFields(const LineRenderer& source) {
    Renderer::CopyFields(source);
    positions_ = source.positions_;
    startWidth_ = source.startWidth_;
    endWidth_ = source.endWidth_;
    startColor_ = source.startColor_;
    endColor_ = source.endColor_;
    useWorldSpace_ = source.useWorldSpace_;
    loop_ = source.loop_;
}

}  // namespace engine
