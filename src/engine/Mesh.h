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

class Mesh;

// One piece of a combine: a sub-mesh of a mesh, placed by a matrix when matrices are used.
struct CombineInstance {
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4 transform{};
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
    // Three indices per triangle, into the vertex arrays: the triangles of sub-mesh 0.
    std::vector<int> triangles;

    // The texture coordinates of the first set as pairs (the x and y of uv0); setting them keeps
    // nothing of the old set.
    std::vector<Vector2> uv() const;
    void SetUv(const std::vector<Vector2>& coordinates);

    // Sub-meshes: index lists drawn with their own material, sub-mesh 0 being `triangles`. A mesh
    // has at least one. Growing the count adds empty sub-meshes; shrinking drops the last ones.
    int subMeshCount() const { return 1 + static_cast<int>(extraSubMeshes_.size()); }
    void SetSubMeshCount(int count);
    // Empty for an index out of range.
    std::vector<int> GetTriangles(int subMesh) const;
    // Ignored, with an error line, for an index out of range or an index past the vertices.
    void SetTriangles(std::vector<int> indices, int subMesh);

    // The local box around the vertices, as last recalculated (empty for a new mesh).
    Bounds bounds() const { return bounds_; }

    // Replaces this mesh by the pieces, in order: each piece brings all of its mesh's vertices and
    // the triangles of its sub-mesh; with `mergeSubMeshes` every triangle lands in one sub-mesh,
    // otherwise each piece becomes a sub-mesh of its own. With `useMatrices` positions and normals
    // are moved by each piece's matrix. An attribute only some meshes have is filled with zeros
    // (colours white) for the others. Pieces without a live mesh or with a sub-mesh index out of
    // range are skipped with an error line. The bounds are recalculated.
    void CombineMeshes(const std::vector<CombineInstance>& pieces, bool mergeSubMeshes = true, bool useMatrices = true);

private:
    std::vector<std::vector<int>> extraSubMeshes_;
    Bounds bounds_;
};

}  // namespace engine
