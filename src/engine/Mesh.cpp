/*
 * Converts float colours to 8-bit channels, and empties a mesh's arrays or refits its box to the
 * vertices.
 */
#include "engine/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::uint8_t Channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN reads as 0
    if (v >= 1.0f) return 255;
    // Rounds halves up: 0.5 gives 127.5 and is stored as 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}
}  // namespace

Color32 Color32::From(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    tangents.clear();
    colors.clear();
    uv0.clear();
    uv1.clear();
    uv2.clear();
    uv3.clear();
    triangles.clear();
    bounds = {};
}

void Mesh::RecalculateBounds() {
    bounds = {};
    if (vertices.empty()) return;
    // Starting at the first vertex keeps the origin out of the box unless the vertices span it.
    bounds = Bounds(vertices[0], {});
    for (const Vector3& v : vertices) bounds.Encapsulate(v);
}

}  // namespace engine
