// Renderers as data: what an object would draw, with which materials, in which sorting order and
// inside which bounds. Nothing is drawn. A renderer is visible while it is enabled on an active
// object. Mesh, sprite and line renderers add what they draw. Main thread only.
//
// Materials: `sharedMaterial(s)` are the assets the renderer uses (possibly shared with others);
// reading `material(s)` gives the renderer its own copy of each shared material first (named
// after it with " (Instance)" appended), which it keeps and destroys with itself, so changing the
// copy changes this renderer only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Mesh.h"
#include "engine/Sprite.h"

namespace engine {

class Renderer : public Component {
    KIV_TYPE(Renderer, Component, "Engine.Renderer")

    // The first shared material, none when there is none. Setting it replaces the first slot
    // (adding one to an empty list).
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* material);
    std::vector<Material*> sharedMaterials() const;
    void SetSharedMaterials(const std::vector<Material*>& materials);
    // The renderer's own copy of the first material (a new default material when it has none).
    Material* material();
    void SetMaterial(Material* material) { SetSharedMaterial(material); }
    std::vector<Material*> materials();
    // Its own copy of the first material (if it has one) stops being its own: it stays alive (in
    // the asset store) when replaced or when the renderer goes, for whoever took it over.
    void DisownMaterial() {
        if (!owned_.empty()) owned_[0] = false;
    }

    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    const std::string& sortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string name) { sortingLayerName_ = std::move(name); }
    // Enabled, on an active object.
    bool isVisible() const { return isActiveAndEnabled(); }

    // The world-space box around what it draws.
    Bounds bounds() const;

    // "sortingOrder" (integer), "sortingLayerName" (text); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    // Its own material copies go with it.
    ~Renderer() override;

protected:
    Renderer() = default;
    // What it draws, in its object's local space.
    virtual Bounds LocalBounds() const { return {}; }
    void CopyFields(const Renderer& source);

private:
    void DropInstance(std::size_t slot);

    std::vector<Ref<Material>> materials_;
    std::vector<bool> owned_;  // the slot holds this renderer's own copy
    int sortingOrder_ = 0;
    std::string sortingLayerName_ = "Default";
};

// Draws a mesh known by name, inside a local box.
class MeshRenderer : public Renderer {
    KIV_TYPE(MeshRenderer, Renderer, "Engine.MeshRenderer")
    KIV_COPYABLE(MeshRenderer)

    const std::string& meshName() const { return meshName_; }
    void SetMeshName(std::string name) { meshName_ = std::move(name); }
    Bounds localBounds() const { return localBounds_; }
    void SetLocalBounds(Bounds b) { localBounds_ = b; }

    // "mesh" (text), "center" and "size" ([x, y, z]); the rest goes to Renderer.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const MeshRenderer& source);

protected:
    Bounds LocalBounds() const override { return localBounds_; }

private:
    std::string meshName_;
    Bounds localBounds_;
};

// Draws a mesh deformed by a skeleton: the mesh's vertices follow the bone transforms. Headless,
// so the bones are only kept; the bounds are the mesh's.
class SkinnedMeshRenderer : public Renderer {
    KIV_TYPE(SkinnedMeshRenderer, Renderer, "Engine.SkinnedMeshRenderer")
    KIV_COPYABLE(SkinnedMeshRenderer)

    Mesh* sharedMesh() const { return mesh_.Get(); }
    void SetSharedMesh(Mesh* mesh) { mesh_ = Ref<Mesh>(mesh); }
    // Destroyed bones read as none.
    std::vector<Transform*> bones() const;
    void SetBones(const std::vector<Transform*>& bones);
    void CopyFields(const SkinnedMeshRenderer& source);

protected:
    Bounds LocalBounds() const override;

private:
    Ref<Mesh> mesh_;
    std::vector<Ref<Transform>> bones_;
};

// Draws a sprite, tinted and optionally flipped.
class SpriteRenderer : public Renderer {
    KIV_TYPE(SpriteRenderer, Renderer, "Engine.SpriteRenderer")
    KIV_COPYABLE(SpriteRenderer)

    Sprite* sprite() const { return sprite_.Get(); }
    void SetSprite(Sprite* sprite) { sprite_ = Ref<Sprite>(sprite); }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool v) { flipX_ = v; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool v) { flipY_ = v; }

    // "color" ([r, g, b, a]), "flipX", "flipY" (booleans); the rest goes to Renderer.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const SpriteRenderer& source);

protected:
    // The sprite's rectangle in world units around its pivot.
    Bounds LocalBounds() const override;

private:
    Ref<Sprite> sprite_;
    Color color_ = Color::White();
    bool flipX_ = false;
    bool flipY_ = false;
};

// Draws a polyline through its points.
class LineRenderer : public Renderer {
    KIV_TYPE(LineRenderer, Renderer, "Engine.LineRenderer")
    KIV_COPYABLE(LineRenderer)

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Growing adds points at the origin; shrinking drops the last ones. Negative counts as 0.
    void SetPositionCount(int count);
    // Out-of-range indices read as zero and are ignored when written.
    Vector3 GetPosition(int index) const;
    void SetPosition(int index, Vector3 position);
    const std::vector<Vector3>& positions() const { return positions_; }
    void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
    float startWidth() const { return startWidth_; }
    void SetStartWidth(float w) { startWidth_ = w; }
    float endWidth() const { return endWidth_; }
    void SetEndWidth(float w) { endWidth_ = w; }
    Color startColor() const { return startColor_; }
    void SetStartColor(Color c) { startColor_ = c; }
    Color endColor() const { return endColor_; }
    void SetEndColor(Color c) { endColor_ = c; }
    // Points in world space (true) or in the object's local space (false).
    bool useWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool v) { useWorldSpace_ = v; }
    bool loop() const { return loop_; }
    void SetLoop(bool v) { loop_ = v; }

    // "positions" ([[x, y, z], ...]), "startWidth", "endWidth" (numbers), "useWorldSpace", "loop"
    // (booleans); the rest goes to Renderer.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const LineRenderer& source);

protected:
    Bounds LocalBounds() const override;

private:
    friend class Renderer;
    std::vector<Vector3> positions_;
    float startWidth_ = 1.0f;
    float endWidth_ = 1.0f;
    Color startColor_ = Color::White();
    Color endColor_ = Color::White();
    bool useWorldSpace_ = true;
    bool loop_ = false;
};

}  // namespace engine
