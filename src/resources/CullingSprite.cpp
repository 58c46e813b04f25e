/*
 * Draws a movable, scalable window onto a sprite by keeping the quad fixed to the graphic's size
 * and shifting only its texture coordinates. The setters store a value and mark what must be
 * rebuilt; OnPopulateMesh later reads the sprite, centre and scale together with the current
 * rectangle, so the setters can be called in any order.
 */
#include "resources/CullingSprite.h"

#include "engine/RectTransform.h"

CullingSprite::CullingSprite() { SetRaycastTarget(false); }

void CullingSprite::CopyFields(const CullingSprite& source) {
    SetColor(source.color());
    SetRaycastTarget(source.raycastTarget());
    SetMaskable(source.maskable());
    // The default material is not assigned explicitly; in that case the copy keeps the material it
    // already has.
    if (engine::Material* m = source.material(); m != nullptr && m != defaultGraphicMaterial()) SetMaterial(m);
    sprite_ = source.sprite_;
    center_ = source.center_;
    fScale_ = source.fScale_;
    SetAllDirty();
}

void CullingSprite::SetSprite(engine::Sprite* sprite) {
    sprite_ = engine::Ref<engine::Sprite>(sprite);
    // A new sprite can change the texture as well as the geometry, so everything is marked,
    // whereas centre and scale affect only the vertices.
    SetAllDirty();
}

void CullingSprite::SetCenter(engine::Vector2 center) {
    center_ = center;
    SetVerticesDirty();
}

void CullingSprite::SetScale(float scale) {
    fScale_ = scale;
    SetVerticesDirty();
}

engine::Texture* CullingSprite::mainTexture() const {
    if (const engine::Sprite* s = sprite_.Get()) {
        if (engine::Texture2D* texture = s->texture().Get()) return texture;
    }
    return whiteTexture();
}

void CullingSprite::OnPopulateMesh(engine::VertexBuffer& buffer) {
    engine::Sprite* s = sprite_.Get();
    if (s == nullptr) {
        buffer.Clear();
        Graphic::OnPopulateMesh(buffer);
        return;
    }
    // This changes the texture itself, so other users of the same texture get clamping too.
    if (engine::Texture2D* texture = s->texture().Get()) texture->SetWrapMode(engine::TextureWrapMode::Clamp);
    const engine::RectTransform* rt = rectTransform();
    const engine::Rect r = rt != nullptr ? rt->rect() : engine::Rect{};
    const engine::Vector2 pivot = rt != nullptr ? rt->pivot() : engine::Vector2{0.5f, 0.5f};
    const float rw = r.width, rh = r.height;
    const float sw = s->rect().width, sh = s->rect().height, sc = fScale_;
    const float x0 = -pivot.x * sw * sc, y0 = -pivot.y * sh * sc;
    const float x1 = (1 - pivot.x) * sw * sc, y1 = (1 - pivot.y) * sh * sc;
    const float X0 = center_.x - rw / 2, Y0 = center_.y - rh / 2;
    const float X1 = center_.x + rw / 2, Y1 = center_.y + rh / 2;
    buffer.Clear();
    if (x1 == 0 || y1 == 0) return;
    // For a 200 wide sprite at scale 1, a 100 wide rectangle, pivot 0.5 and centre x 20: x0 =
    // -100, x1 = 100, X0 = -30, X1 = 70, which gives uMin = 70 / 200 = 0.35 and uMax = 170 / 200 =
    // 0.85.
    const float uMin = (X0 - x0) / (2 * x1), vMin = (Y0 - y0) / (2 * y1);
    const float uMax = (x1 + X1) / (2 * x1), vMax = 1 - (y1 - Y1) / (2 * y1);
    const engine::Color32 c = vertexColor();
    buffer.AddVert({-rw / 2, -rh / 2, 0}, c, {uMin, vMin, 0, 0});
    buffer.AddVert({-rw / 2, rh / 2, 0}, c, {uMin, vMax, 0, 0});
    buffer.AddVert({rw / 2, rh / 2, 0}, c, {uMax, vMax, 0, 0});
    buffer.AddVert({rw / 2, -rh / 2, 0}, c, {uMax, vMin, 0, 0});
    // Corners run bottom left, top left, top right, bottom right; the two triangles share the
    // diagonal between corners 0 and 2.
    buffer.AddTriangle(0, 1, 2);
    buffer.AddTriangle(2, 3, 0);
}
