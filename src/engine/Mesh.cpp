#include "engine/Mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Debug.h"

namespace engine {

namespace {
std::uint8_t Channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN reads as 0
    if (v >= 1.0f) return 255;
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
    extraSubMeshes_.clear();
    bounds_ = {};
}

std::vector<Vector2> Mesh::uv() const {
    std::vector<Vector2> out;
    out.reserve(uv0.size());
    for (const Vector4& c : uv0) out.push_back({c.x, c.y});
    return out;
}

void Mesh::SetUv(const std::vector<Vector2>& coordinates) {
    uv0.clear();
    uv0.reserve(coordinates.size());
    for (Vector2 c : coordinates) uv0.push_back({c.x, c.y, 0, 0});
}

void Mesh::SetSubMeshCount(int count) { extraSubMeshes_.resize(static_cast<std::size_t>(std::max(count, 1) - 1)); }

std::vector<int> Mesh::GetTriangles(int subMesh) const {
    if (subMesh == 0) return triangles;
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    return extraSubMeshes_[static_cast<std::size_t>(subMesh - 1)];
}

void Mesh::SetTriangles(std::vector<int> indices, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Debug::LogError("Mesh '" + GetName() + "': no sub-mesh " + std::to_string(subMesh) + " of " +
                        std::to_string(subMeshCount()));
        return;
    }
    for (int i : indices) {
        if (i < 0 || i >= vertexCount()) {
            Debug::LogError("Mesh '" + GetName() + "': triangle index " + std::to_string(i) + " is outside its " +
                            std::to_string(vertexCount()) + " vertices");
            return;
        }
    }
    if (subMesh == 0) {
        triangles = std::move(indices);
    } else {
        extraSubMeshes_[static_cast<std::size_t>(subMesh - 1)] = std::move(indices);
    }
}

void Mesh::RecalculateBounds() {
    bounds_ = {};
    if (vertices.empty()) return;
    bounds_.SetMinMax(vertices.front(), vertices.front());
    for (const Vector3& v : vertices) bounds_.Encapsulate(v);
}

namespace {

// Appends `count` entries of `source` when it has them, else `count` fill values.
template <class T>
void AppendAttribute(std::vector<T>& out, const std::vector<T>& source, std::size_t count, T fill) {
    if (source.size() == count) {
        out.insert(out.end(), source.begin(), source.end());
    } else {
        out.insert(out.end(), count, fill);
    }
}

}  // namespace

void Mesh::CombineMeshes(const std::vector<CombineInstance>& pieces, bool mergeSubMeshes, bool useMatrices) {
    // Read every piece first: a piece may name this very mesh.
    struct Piece {
        const Mesh* mesh;
        int subMesh;
        Matrix4x4 transform;
    };
    std::vector<Piece> used;
    bool has[7] = {};  // normals, tangents, colours, uv0 to uv3
    for (const CombineInstance& p : pieces) {
        if (p.mesh == nullptr || p.mesh->IsDestroyed()) {
            Debug::LogError("Mesh '" + GetName() + "': a combined piece has no mesh; it is left out");
            continue;
        }
        if (p.subMeshIndex < 0 || p.subMeshIndex >= p.mesh->subMeshCount()) {
            Debug::LogError("Mesh '" + GetName() + "': mesh '" + p.mesh->GetName() + "' has no sub-mesh " +
                            std::to_string(p.subMeshIndex) + "; the piece is left out");
            continue;
        }
        used.push_back({p.mesh, p.subMeshIndex, p.transform});
        const Mesh& m = *p.mesh;
        const std::size_t n = m.vertices.size();
        has[0] |= !m.normals.empty() && m.normals.size() == n;
        has[1] |= !m.tangents.empty() && m.tangents.size() == n;
        has[2] |= !m.colors.empty() && m.colors.size() == n;
        has[3] |= !m.uv0.empty() && m.uv0.size() == n;
        has[4] |= !m.uv1.empty() && m.uv1.size() == n;
        has[5] |= !m.uv2.empty() && m.uv2.size() == n;
        has[6] |= !m.uv3.empty() && m.uv3.size() == n;
    }

    Mesh out;
    std::vector<std::vector<int>> subMeshes;
    if (mergeSubMeshes) subMeshes.emplace_back();
    for (const Piece& p : used) {
        const Mesh& m = *p.mesh;
        const std::size_t n = m.vertices.size();
        const int base = static_cast<int>(out.vertices.size());
        for (const Vector3& v : m.vertices) out.vertices.push_back(useMatrices ? p.transform.MultiplyPoint3x4(v) : v);
        if (has[0]) {
            if (m.normals.size() == n) {
                for (const Vector3& v : m.normals) {
                    out.normals.push_back(useMatrices ? p.transform.MultiplyVector(v).Normalized() : v);
                }
            } else {
                out.normals.insert(out.normals.end(), n, Vector3{});
            }
        }
        if (has[1]) AppendAttribute(out.tangents, m.tangents, n, Vector4{});
        if (has[2]) AppendAttribute(out.colors, m.colors, n, Color32{255, 255, 255, 255});
        if (has[3]) AppendAttribute(out.uv0, m.uv0, n, Vector4{});
        if (has[4]) AppendAttribute(out.uv1, m.uv1, n, Vector4{});
        if (has[5]) AppendAttribute(out.uv2, m.uv2, n, Vector4{});
        if (has[6]) AppendAttribute(out.uv3, m.uv3, n, Vector4{});
        std::vector<int> tris = m.GetTriangles(p.subMesh);
        for (int& i : tris) i += base;
        if (mergeSubMeshes) {
            subMeshes.front().insert(subMeshes.front().end(), tris.begin(), tris.end());
        } else {
            subMeshes.push_back(std::move(tris));
        }
    }

    vertices = std::move(out.vertices);
    normals = std::move(out.normals);
    tangents = std::move(out.tangents);
    colors = std::move(out.colors);
    uv0 = std::move(out.uv0);
    uv1 = std::move(out.uv1);
    uv2 = std::move(out.uv2);
    uv3 = std::move(out.uv3);
    triangles = subMeshes.empty() ? std::vector<int>{} : std::move(subMeshes.front());
    extraSubMeshes_.clear();
    for (std::size_t i = 1; i < subMeshes.size(); ++i) extraSubMeshes_.push_back(std::move(subMeshes[i]));
    RecalculateBounds();
}

}  // namespace engine
