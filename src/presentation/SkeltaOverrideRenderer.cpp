/*
 * Gives one object its own copy of its renderer's material, so that property changes do not touch
 * the shared one. The first write, or GetMaterial, makes the copy; reads use it when it exists and
 * the shared material until then. GetMaterial leaves the renderer on its shared list, and
 * OnWillRenderObject puts the copy in before drawing. UpdateWorldRangeY feeds the copy the
 * object's vertical extent in world space.
 */
#include "presentation/SkeltaOverrideRenderer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/MeshFilter.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace Kiv {

// The found renderer is cached; a failed lookup is not, so a renderer added later is still found.
engine::Renderer* SkeltaOverrideRenderer::theRenderer() {
    if (!_theRenderer) _theRenderer = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    return _theRenderer.Get();
}

bool SkeltaOverrideRenderer::GetMaterial() {
    // Repeated calls keep the first copy and with it the values already set on it.
    if (_instanceMaterial) return true;
    engine::Renderer* r = theRenderer();
    if (r == nullptr) return false;
    // The renderer's own copy of its first material becomes ours; it goes back to its shared list.
    const std::vector<engine::Material*> kept = r->sharedMaterials();
    _instanceMaterial = engine::Ref<engine::Material>(r->material());
    // Disowning comes before the list is restored, so the renderer no longer counts the copy as
    // its own when it lets go of it.
    r->DisownMaterial();
    r->SetSharedMaterials(kept);
    return static_cast<bool>(_instanceMaterial);
}

// The way in for every setter: it makes the copy on demand and throws, naming the operation, when
// there is none to write to.
engine::Material& SkeltaOverrideRenderer::Writable(const char* operation) {
    if (!GetMaterial()) {
        throw std::logic_error(std::string("SkeltaOverrideRenderer.") + operation + ": the object has no renderer");
    }
    return *_instanceMaterial.Get();
}

// Never makes a copy, so a getter leaves the object on its shared material. It throws when there
// is no material at all.
const engine::Material& SkeltaOverrideRenderer::Readable(const char* operation) {
    if (_instanceMaterial) return *_instanceMaterial.Get();
    engine::Renderer* r = theRenderer();
    engine::Material* shared = r != nullptr ? r->sharedMaterial() : nullptr;
    if (shared == nullptr) {
        throw std::logic_error(std::string("SkeltaOverrideRenderer.") + operation +
                               ": the object has no renderer material");
    }
    return *shared;
}

void SkeltaOverrideRenderer::SetFloat(const std::string& name, float value) { Writable("SetFloat").SetFloat(name, value); }
void SkeltaOverrideRenderer::SetInt(const std::string& name, int value) { Writable("SetInt").SetInt(name, value); }
void SkeltaOverrideRenderer::SetColor(const std::string& name, engine::Color value) {
    Writable("SetColor").SetColor(name, value);
}
void SkeltaOverrideRenderer::SetVector(const std::string& name, engine::Vector4 value) {
    Writable("SetVector").SetVector(name, value);
}
void SkeltaOverrideRenderer::SetMatrix(const std::string& name, const engine::Matrix4x4& value) {
    Writable("SetMatrix").SetMatrix(name, value);
}
void SkeltaOverrideRenderer::SetTexture(const std::string& name, engine::Texture* value) {
    Writable("SetTexture").SetTexture(name, engine::Ref<engine::Texture>(value));
}
void SkeltaOverrideRenderer::EnableKeyword(const std::string& keyword, bool enable) {
    engine::Material& m = Writable("EnableKeyword");
    if (enable) {
        m.EnableKeyword(keyword);
    } else {
        m.DisableKeyword(keyword);
    }
}

float SkeltaOverrideRenderer::GetFloat(const std::string& name) { return Readable("GetFloat").GetFloat(name); }
int SkeltaOverrideRenderer::GetInt(const std::string& name) { return Readable("GetInt").GetInt(name); }
engine::Color SkeltaOverrideRenderer::GetColor(const std::string& name) { return Readable("GetColor").GetColor(name); }
engine::Vector4 SkeltaOverrideRenderer::GetVector(const std::string& name) {
    return Readable("GetVector").GetVector(name);
}
engine::Matrix4x4 SkeltaOverrideRenderer::GetMatrix(const std::string& name) {
    return Readable("GetMatrix").GetMatrix(name);
}
engine::Texture* SkeltaOverrideRenderer::GetTexture(const std::string& name) {
    return Readable("GetTexture").GetTexture(name).Get();
}
bool SkeltaOverrideRenderer::IsKeywordEnabled(const std::string& keyword) {
    return Readable("IsKeywordEnabled").IsKeywordEnabled(keyword);
}

// Holds for the pose at the time of the call; the render hook does not refresh it, so call it
// again after the object moves, turns or scales.
void SkeltaOverrideRenderer::UpdateWorldRangeY() {
    if (!_instanceMaterial) return;
    if (!_meshFilter) _meshFilter = engine::Ref<engine::MeshFilter>(GetComponent<engine::MeshFilter>());
    if (!_meshFilter || _meshFilter->sharedMesh() == nullptr) return;
    const engine::Bounds local = _meshFilter->sharedMesh()->bounds();
    const engine::Transform& t = transform();
    const engine::Vector3 p = t.position();
    const engine::Vector3 s = t.lossyScale();
    const engine::Vector3 c = local.center, e = local.extents;
    // World vector for one local unit along x, scale included; c.x - e.x and c.x + e.x are the
    // mesh's local side edges.
    const engine::Vector3 r = t.right() * s.x;
    const engine::Vector3 left = p + r * (c.x - e.x);
    const engine::Vector3 right = p + r * (c.x + e.x);
    // The bottom edge stays at the object's own height; only the top reaches up.
    const engine::Vector3 u = t.up() * (s.y * (c.y + e.y));
    const engine::Vector3 topLeft = left + u, topRight = right + u;
    // Upright at height 2 with scale 1, centre y 1 and extent y 1, the top lies at 4, giving 2 to
    // 4. When the object is tilted the side edges differ in height, so every corner is compared.
    const float lowest = std::min({p.y, left.y, right.y, topLeft.y, topRight.y});
    const float highest = std::max({p.y, left.y, right.y, topLeft.y, topRight.y});
    _cacheVector4 = {lowest, highest, 0, 0};
    _instanceMaterial->SetVector(dissolveRangePropName, _cacheVector4);
}

void SkeltaOverrideRenderer::OnWillRenderObject() {
    // Calling theRenderer() first also fills _theRenderer, which the assignment then uses.
    if (_instanceMaterial && theRenderer() != nullptr) _theRenderer->SetSharedMaterial(_instanceMaterial.Get());
}

}  // namespace Kiv
