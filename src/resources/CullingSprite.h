// A user-interface graphic that shows a window of its sprite: the picture, scaled by fScale, is
// placed with its own pivot at the graphic's centre and moved by `center`; the graphic's rectangle
// is the window. Beyond the picture's edge the edge pixels repeat (its texture is set to clamp).
// It takes no part in pointer hit tests. Main thread only.
//
// The texture coordinates come from the picture box (x0, y0)-(x1, y1) around the pivot and the
// window (X0, Y0)-(X1, Y1) around `center` as uMin = (X0 - x0) / (2 x1), vMin = (Y0 - y0) / (2 y1),
// uMax = (x1 + X1) / (2 x1), vMax = 1 - (y1 - Y1) / (2 y1). With the rectangle's pivot in the
// middle they give u = 0.5 + X / (sprite width x fScale) and the same for v; for a pivot off the
// centre they are kept as they are (the window then moves as the formulas say, not as the pivot
// would suggest, and the quad stays centred), since screens are laid out against them.
#pragma once

#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/Type.h"
#include "engine/ui/Graphic.h"

class CullingSprite : public engine::MaskableGraphic {
    KIV_TYPE(CullingSprite, engine::MaskableGraphic, "CullingSprite")
    KIV_COPYABLE(CullingSprite)

    CullingSprite();

    engine::Sprite* sprite() const { return sprite_.Get(); }
    void SetSprite(engine::Sprite* sprite);
    engine::Vector2 center() const { return center_; }
    void SetCenter(engine::Vector2 center);
    float fScale() const { return fScale_; }
    void SetScale(float scale);

    // The graphic's colour and material, the sprite, centre and scale.
    void CopyFields(const CullingSprite& source);

    // The sprite's texture, or the plain white texture without a sprite.
    engine::Texture* mainTexture() const override;

protected:
    // Four corners of the rectangle around its centre with the window's texture coordinates; the
    // plain graphic's quad without a sprite; nothing when the picture box has no extent above or
    // right of the pivot (the formulas would divide by zero).
    void OnPopulateMesh(engine::VertexBuffer& buffer) override;

private:
    engine::Ref<engine::Sprite> sprite_;
    engine::Vector2 center_{0, 0};
    float fScale_ = 1.0f;
};
