/*
 * Stores what a graphic hands over, without drawing any of it.
 */
#include "engine/ui/CanvasRenderer.h"

namespace engine {

void CanvasRenderer::SetMesh(const Mesh& mesh) {
    mesh_.vertices = mesh.vertices;
    mesh_.normals = mesh.normals;
    mesh_.tangents = mesh.tangents;
    mesh_.colors = mesh.colors;
    mesh_.uv0 = mesh.uv0;
    mesh_.uv1 = mesh.uv1;
    mesh_.uv2 = mesh.uv2;
    mesh_.uv3 = mesh.uv3;
    mesh_.triangles = mesh.triangles;
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture) {
    material_ = Ref<Material>(material);
    texture_ = Ref<Texture>(texture);
}

void CanvasRenderer::EnableRectClipping(Rect clip) {
    clipping_ = true;
    clip_ = clip;
}

void CanvasRenderer::DisableRectClipping() {
    clipping_ = false;
    clip_ = {};
}

// Only the mesh goes; material, tint, clip rectangle and cull flag stay for when the graphic
// supplies a new mesh.
void CanvasRenderer::Clear() { mesh_.Clear(); }

}  // namespace engine
