// Mesh effects: components next to a graphic that rewrite its mesh after it is built. Enabling,
// disabling or changing one marks the graphic's vertices dirty. A shadow draws a copy of the
// triangles moved by the effect distance in the effect colour under the original; an outline
// draws four such copies (towards each corner). Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
    KIV_TYPE(BaseMeshEffect, UIBehaviour, "Engine.UI.BaseMeshEffect")

    // The graphic of the object, or null.
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    bool IsModifierActive() const override { return IsActive(); }
    void ModifyMesh(VertexBuffer&) override {}
    using IMeshModifier::ModifyMesh;

    void OnEnable() override { Dirty(); }
    void OnDisable() override { Dirty(); }

protected:
    void Dirty();
};

class Shadow : public BaseMeshEffect {
    KIV_TYPE(Shadow, BaseMeshEffect, "Engine.UI.Shadow")

    Color effectColor() const { return effectColor_; }
    void SetEffectColor(Color c);
    Vector2 effectDistance() const { return effectDistance_; }
    void SetEffectDistance(Vector2 d);  // each part at most 600 either way
    // With it, a copy's alpha is the effect alpha times the vertex's own.
    bool useGraphicAlpha() const { return useGraphicAlpha_; }
    void SetUseGraphicAlpha(bool v);

    void ModifyMesh(VertexBuffer& buffer) override;
    using IMeshModifier::ModifyMesh;

    // "effectColor" ([r, g, b, a]), "effectDistance" ([x, y]), "useGraphicAlpha" (boolean).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    // Appends to `verts` a copy of verts[start, end) moved by (x, y) in the effect colour.
    void ApplyShadow(std::vector<UIVertex>& verts, std::size_t start, std::size_t end, float x, float y) const;

private:
    Color effectColor_{0, 0, 0, 0.5f};
    Vector2 effectDistance_{1, -1};
    bool useGraphicAlpha_ = true;
};

class Outline : public Shadow {
    KIV_TYPE(Outline, Shadow, "Engine.UI.Outline")
    void ModifyMesh(VertexBuffer& buffer) override;
    using IMeshModifier::ModifyMesh;
};

}  // namespace engine
