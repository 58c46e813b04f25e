/*
 * Builds shadows and outlines by reading a graphic's mesh as a flat list of vertices, appending
 * moved and recoloured copies, and writing the list back with the original last. Setters only
 * store a value and mark the vertices dirty; ModifyMesh reads those values when it runs.
 */
#include "engine/ui/MeshEffect.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/ui/FieldValues.h"

namespace engine {

void BaseMeshEffect::Dirty() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Shadow::SetEffectColor(Color c) {
    effectColor_ = c;
    Dirty();
}

void Shadow::SetEffectDistance(Vector2 d) {
    // NaN and infinities become 0, since std::clamp cannot bring NaN into range: 900 gives 600,
    // NaN gives 0.
    auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, -600.0f, 600.0f) : 0.0f; };
    effectDistance_ = {clamp(d.x), clamp(d.y)};
    Dirty();
}

void Shadow::SetUseGraphicAlpha(bool v) {
    useGraphicAlpha_ = v;
    Dirty();
}

void Shadow::ApplyShadow(std::vector<UIVertex>& verts, std::size_t start, std::size_t end, float x, float y) const {
    const Color32 c = Color32::From(effectColor_);
    for (std::size_t i = start; i < end; ++i) {
        // Copied by value and reached by index, because push_back may reallocate `verts` and would
        // invalidate a reference or iterator.
        UIVertex v = verts[i];
        v.position.x += x;
        v.position.y += y;
        Color32 col = c;
        // Integer product scaled back to 0..255: effect alpha 128 with vertex alpha 100 gives
        // 12800 / 255 = 50.
        if (useGraphicAlpha_) col.a = static_cast<std::uint8_t>(c.a * v.color.a / 255);
        v.color = col;
        verts.push_back(v);
    }
}

void Shadow::ModifyMesh(VertexBuffer& buffer) {
    if (!IsActive()) return;
    std::vector<UIVertex> stream;
    buffer.GetUIVertexStream(stream);
    const std::size_t n = stream.size();
    // The copy first, the original on top of it.
    std::vector<UIVertex> out;
    out.reserve(n * 2);
    out = stream;
    ApplyShadow(out, 0, n, effectDistance_.x, effectDistance_.y);
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
    buffer.Clear();
    buffer.AddUIVertexTriangleStream(out);
}

void Outline::ModifyMesh(VertexBuffer& buffer) {
    if (!IsActive()) return;
    std::vector<UIVertex> stream;
    buffer.GetUIVertexStream(stream);
    const std::size_t n = stream.size();
    std::vector<UIVertex> out = stream;
    out.reserve(n * 5);
    const Vector2 d = effectDistance();
    // Each call reads only the first n vertices, so copies are never copied again. The default
    // distance (1, -1) gives offsets (1, -1), (1, 1), (-1, -1) and (-1, 1).
    ApplyShadow(out, 0, n, d.x, d.y);
    ApplyShadow(out, 0, n, d.x, -d.y);
    ApplyShadow(out, 0, n, -d.x, d.y);
    ApplyShadow(out, 0, n, -d.x, -d.y);
    // The four copies first, the original last (on top).
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
    buffer.Clear();
    buffer.AddUIVertexTriangleStream(out);
}

bool Shadow::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "effectColor") {
        return fields::Colour(value, effectColor_);
    }
    if (name == "effectDistance") {
        Vector2 d;
        if (!fields::Vec2(value, d)) return false;
        // Goes through the setter so that loaded distances get the same clamping.
        SetEffectDistance(d);
        return true;
    }
    if (name == "useGraphicAlpha") {
        if (!value.is_boolean()) return false;
        useGraphicAlpha_ = value.get<bool>();
        return true;
    }
    return BaseMeshEffect::SetField(name, value);
}

}  // namespace engine
