/*
 * Holds interface geometry as vertex records plus a list of triangle indices, and converts it from
 * and to a Mesh or a flat triangle stream. The editing methods keep two rules: the index count is
 * a multiple of three and each index names an existing vertex, which lets the readers index
 * without checking. To rewrite geometry, read the stream, change it, call Clear and append it
 * again. After Dispose, the methods that read or change content throw.
 */
#include "engine/ui/VertexBuffer.h"

#include <stdexcept>
#include <string>

namespace engine {

// The positions decide the vertex count. An attribute array that is shorter leaves the UIVertex
// default in the remaining records, so a mesh without colours comes out white.
VertexBuffer::VertexBuffer(const Mesh& mesh) {
    const std::size_t n = mesh.vertices.size();
    vertices_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        UIVertex& v = vertices_[i];
        v.position = mesh.vertices[i];
        if (i < mesh.normals.size()) v.normal = mesh.normals[i];
        if (i < mesh.tangents.size()) v.tangent = mesh.tangents[i];
        if (i < mesh.colors.size()) v.color = mesh.colors[i];
        if (i < mesh.uv0.size()) v.uv0 = mesh.uv0[i];
        if (i < mesh.uv1.size()) v.uv1 = mesh.uv1[i];
        if (i < mesh.uv2.size()) v.uv2 = mesh.uv2[i];
        if (i < mesh.uv3.size()) v.uv3 = mesh.uv3[i];
    }
    for (int index : mesh.triangles) {
        if (index >= 0 && static_cast<std::size_t>(index) < n) indices_.push_back(index);
    }
    // Integer division cuts off a trailing partial triangle: 7 indices become 6.
    indices_.resize(indices_.size() / 3 * 3);
}

void VertexBuffer::Clear() {
    RequireLive();
    vertices_.clear();
    indices_.clear();
}

void VertexBuffer::Dispose() {
    // Swapping with an empty temporary frees the memory, whereas clear() would keep the capacity.
    std::vector<UIVertex>().swap(vertices_);
    std::vector<int>().swap(indices_);
    disposed_ = true;
}

void VertexBuffer::ThrowDisposed() { throw std::logic_error("the vertex buffer has been disposed"); }

void VertexBuffer::AddVert(Vector3 position, Color32 color, Vector4 uv0) {
    RequireLive();
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices_.push_back(v);
}

void VertexBuffer::AddTriangle(int a, int b, int c) {
    // currentVertCount also throws on a disposed buffer. All three indices are checked before the
    // first is stored, so a refused triangle leaves the list unchanged.
    const int n = currentVertCount();
    for (int i : {a, b, c}) {
        if (i < 0 || i >= n) {
            throw std::out_of_range("triangle index " + std::to_string(i) + " outside the " + std::to_string(n) +
                                    " vertices of the buffer");
        }
    }
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void VertexBuffer::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    RequireLive();
    // The corners get the next four numbers: with 4 vertices present, the triangles are 4-5-6 and
    // 6-7-4.
    const int start = currentVertCount();
    for (const UIVertex& v : quad) vertices_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

UIVertex VertexBuffer::PopulateUIVertex(int index) const {
    if (index < 0 || index >= currentVertCount()) throw std::out_of_range("vertex index out of range");
    return vertices_[static_cast<std::size_t>(index)];
}

void VertexBuffer::SetUIVertex(const UIVertex& v, int index) {
    if (index < 0 || index >= currentVertCount()) throw std::out_of_range("vertex index out of range");
    vertices_[static_cast<std::size_t>(index)] = v;
}

void VertexBuffer::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    RequireLive();
    stream.clear();
    stream.reserve(indices_.size());
    // Shared vertices are written out once per use, so a quad of 4 vertices and 6 indices gives a
    // stream of 6.
    for (int i : indices_) stream.push_back(vertices_[static_cast<std::size_t>(i)]);
}

void VertexBuffer::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    RequireLive();
    if (stream.size() % 3 != 0) throw std::invalid_argument("a triangle stream needs three vertices per triangle");
    const int start = currentVertCount();
    for (std::size_t i = 0; i < stream.size(); ++i) {
        vertices_.push_back(stream[i]);
        // Each stream vertex gets its own index, so corners are not shared again after a round
        // trip.
        indices_.push_back(start + static_cast<int>(i));
    }
}

void VertexBuffer::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices) {
    RequireLive();
    if (indices.size() % 3 != 0) throw std::invalid_argument("a triangle list needs three indices per triangle");
    // Everything is checked before the assignments, so bad input leaves the old content in place.
    for (int i : indices) {
        if (i < 0 || static_cast<std::size_t>(i) >= verts.size()) throw std::out_of_range("triangle index out of range");
    }
    vertices_ = verts;
    indices_ = indices;
}

void VertexBuffer::FillMesh(Mesh& mesh) const {
    RequireLive();
    // Runs after the disposed check, so a disposed buffer does not empty the mesh.
    mesh.Clear();
    const std::size_t n = vertices_.size();
    mesh.vertices.reserve(n);
    for (const UIVertex& v : vertices_) {
        mesh.vertices.push_back(v.position);
        mesh.normals.push_back(v.normal);
        mesh.tangents.push_back(v.tangent);
        mesh.colors.push_back(v.color);
        mesh.uv0.push_back(v.uv0);
        mesh.uv1.push_back(v.uv1);
        mesh.uv2.push_back(v.uv2);
        mesh.uv3.push_back(v.uv3);
    }
    mesh.triangles = indices_;
}

}  // namespace engine
