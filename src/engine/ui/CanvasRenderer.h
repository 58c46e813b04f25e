// What a graphic hands over for drawing, kept as data for tests and the UI dump: the mesh, the
// material and texture, a tint colour, the alpha of the canvas groups above, the clip rectangle
// and the cull flag. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"

namespace engine {

class CanvasRenderer : public Component {
    KIV_TYPE(CanvasRenderer, Component, "Engine.CanvasRenderer")

    // Copies the mesh.
    void SetMesh(const Mesh& mesh);
    const Mesh& GetMesh() const { return mesh_; }
    int vertexCount() const { return mesh_.vertexCount(); }

    void SetMaterial(Material* material, Texture* texture);
    Material* GetMaterial() const { return material_.Get(); }
    Texture* GetTexture() const { return texture_.Get(); }

    // Tint of the whole mesh (cross-fades change it).
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float GetAlpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    // The product of the canvas groups above, recorded by the user-interface phase.
    float GetInheritedAlpha() const { return inheritedAlpha_; }
    void SetInheritedAlpha(float a) { inheritedAlpha_ = a; }

    // The rectangle (in the root canvas's space) outside of which nothing is drawn.
    void EnableRectClipping(Rect clip);
    void DisableRectClipping();
    bool hasRectClipping() const { return clipping_; }
    Rect clipRect() const { return clip_; }
    bool cull() const { return cull_; }
    void SetCull(bool v) { cull_ = v; }

    // Drops the mesh (a disabled graphic draws nothing).
    void Clear();

private:
    Mesh mesh_;
    Ref<Material> material_;
    Ref<Texture> texture_;
    Color color_ = Color::White();
    float inheritedAlpha_ = 1.0f;
    bool clipping_ = false;
    Rect clip_{};
    bool cull_ = false;
};

}  // namespace engine
