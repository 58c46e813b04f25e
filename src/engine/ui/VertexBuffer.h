// The vertex records of the user interface and the buffer a graphic fills when it rebuilds its
// mesh: vertices plus a triangle index list, readable and writable as a triangle stream (three
// vertices per triangle) so that mesh modifiers can rewrite it. Main thread only.
#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/Mesh.h"
#include "engine/Type.h"

namespace engine {

struct UIVertex {
    Vector3 position{};
    Vector3 normal{0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0{}, uv1{}, uv2{}, uv3{};
    Vector4 tangent{1, 0, 0, -1};

    static UIVertex Simple() { return {}; }
};

class VertexBuffer : public Typed {
    KIV_TYPE(VertexBuffer, Typed, "Engine.UI.VertexHelper")

    VertexBuffer() = default;
    // The vertices and triangles of a mesh.
    explicit VertexBuffer(const Mesh& mesh);

    void Clear();
    // Gives the storage back; the buffer is unusable afterwards. A second Dispose does nothing.
    void Dispose();
    bool disposed() const { return disposed_; }

    int currentVertCount() const {
        RequireLive();
        return static_cast<int>(vertices_.size());
    }
    int currentIndexCount() const {
        RequireLive();
        return static_cast<int>(indices_.size());
    }

    void AddVert(const UIVertex& v) {
        RequireLive();
        vertices_.push_back(v);
    }
    void AddVert(Vector3 position, Color32 color, Vector4 uv0);
    // Indices into the vertices added so far; out-of-range indices are refused (std::out_of_range).
    void AddTriangle(int a, int b, int c);
    // Four corners (in drawing order around the quad): two triangles 0-1-2 and 2-3-0.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);

    // Null-checked element access; out-of-range throws std::out_of_range.
    UIVertex PopulateUIVertex(int index) const;
    void SetUIVertex(const UIVertex& v, int index);

    // The triangles as a stream of three vertices each; AddUIVertexTriangleStream appends a
    // stream (its length must be a multiple of three, std::invalid_argument otherwise).
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // Replaces the content with the stream's own vertices and triangles.
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);

    // Writes every vertex and the triangle list into the mesh (the mesh's old content goes).
    void FillMesh(Mesh& mesh) const;

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    void RequireLive() const {
        if (disposed_) ThrowDisposed();
    }
    [[noreturn]] static void ThrowDisposed();

    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
    bool disposed_ = false;
};

}  // namespace engine
