// A user-interface image: a sprite drawn over its rect transform, tinted by a colour. Simple
// stretches the sprite over the rectangle; sliced keeps the sprite's border unscaled and
// stretches the rest; tiled repeats the sprite (its inside, between fixed border pieces); filled
// shows a part of it by fill amount. Rendering is data: nothing is drawn. Main thread only.
//
// Sliced meshes are nine quads, row by row from the bottom and left to right in each row
// (lower-left corner, bottom edge, lower-right corner, left edge, centre, right edge, upper-left
// corner, top edge, upper-right corner), four vertices each in the order lower-left, upper-left,
// upper-right, lower-right; the centre is left out without fill-centre. When the rectangle is
// smaller than the two borders of an axis together, both shrink in proportion.
#pragma once

#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine {

class Image : public MaskableGraphic, public ILayoutElement {
    KIV_TYPE(Image, MaskableGraphic, "Engine.UI.Image")

    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    Sprite* sprite() const { return sprite_.Get(); }
    void SetSprite(Sprite* s);
    // Shown instead of the sprite while set.
    Sprite* overrideSprite() const { return overrideSprite_.Get(); }
    void SetOverrideSprite(Sprite* s);
    // The override sprite, else the sprite.
    Sprite* activeSprite() const;

    Type type() const { return type_; }
    void SetType(Type t);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    // 0 to 1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v);
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial 90: the corner 0 lower-left,
    // 1 upper-left, 2 upper-right, 3 lower-right; radial 180 and 360: 0 bottom, 1 left, 2 top,
    // 3 right.
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int v);
    float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v);

    // Sprite pixels per local unit: the sprite's pixels per unit over the canvas's reference
    // pixels per unit, times the multiplier.
    float pixelsPerUnit() const;
    bool hasBorder() const;

    Texture* mainTexture() const override;
    // The sprite's size in local units (anchors closed onto the minimum anchor).
    void SetNativeSize() override;

    // Layout element: the sprite's size (its border for sliced and tiled images).
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

    // "color" and the graphic's fields; "sprite" (name of a loaded sprite), "type", "fillMethod",
    // "fillOrigin" (integers), "fillAmount", "pixelsPerUnitMultiplier" (numbers),
    // "preserveAspect", "fillCenter", "fillClockwise" (booleans).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void OnPopulateMesh(VertexBuffer& buffer) override;

private:
    void GenerateSimple(VertexBuffer& vb) const;
    void GenerateSliced(VertexBuffer& vb) const;
    void GenerateTiled(VertexBuffer& vb) const;
    void GenerateFilled(VertexBuffer& vb) const;
    Rect DrawingRect() const;
    // The nine-piece grid over `r`: positions and texture coordinates of the four cuts per axis.
    struct Grid {
        float xs[4], ys[4], us[4], vs[4];
    };
    Grid SliceGrid(const Rect& r) const;

    Ref<Sprite> sprite_;
    Ref<Sprite> overrideSprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    float ppuMultiplier_ = 1.0f;
};

// A texture drawn over the rectangle with a texture-coordinate rectangle (tiling or cropping).
class RawImage : public MaskableGraphic {
    KIV_TYPE(RawImage, MaskableGraphic, "Engine.UI.RawImage")

    Texture* texture() const { return texture_.Get(); }
    void SetTexture(Texture* t);
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r);

    Texture* mainTexture() const override;
    // The texture's size times the uv rectangle's size.
    void SetNativeSize() override;

    // "texture" (name of a loaded texture), "uvRect" ([x, y, w, h]); the rest goes to
    // MaskableGraphic.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void OnPopulateMesh(VertexBuffer& buffer) override;

private:
    Ref<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
