// A mesh as data: vertex attributes in parallel arrays and a triangle index list. The user
// interface fills one per graphic; nothing is drawn. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

// A colour of four 8-bit channels, as vertex colours store it.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    // Channels clamped to 0..1 and rounded to the nearest step.
    static Color32 From(Color c);
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend constexpr bool operator==(Color32 x, Color32 y) = default;
};

class Mesh : public Object {
    KIV_TYPE(Mesh, Object, "Engine.Mesh")

    Mesh() = default;
    explicit Mesh(std::string name) : Object(std::move(name)) {}

    // Empties every array and the bounds.
    void Clear();
    // The bounds become the box around the vertices (an empty box at the origin without any).
    void RecalculateBounds();

    int vertexCount() const { return static_cast<int>(vertices.size()); }

    // Attributes, one entry per vertex where present (an attribute may be left empty).
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Color32> colors;
    std::vector<Vector4> uv0, uv1, uv2, uv3;
    // Three indices per triangle, into the vertex arrays.
    std::vector<int> triangles;
    // The local box around the vertices, as last recalculated or set.
    Bounds bounds{};
};

}  // namespace engine
