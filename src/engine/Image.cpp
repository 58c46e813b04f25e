/*
 * Turns an image's settings into a vertex buffer of quads and triangles, and named JSON values
 * into those settings. Setters store a value and mark what depends on it dirty; OnPopulateMesh
 * rebuilds the mesh by image type. Sliced and tiled meshes share the cuts of SliceGrid, while
 * simple and filled ones start from DrawingRect, which can keep the sprite's proportions. Sprite
 * pixels become local units through division by pixelsPerUnit. The generators read the active
 * sprite without a null test, so they must be reached through OnPopulateMesh. RawImage does the
 * same for a bare texture and one quad.
 */
#include "engine/Image.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/ui/FieldValues.h"

namespace engine {

namespace {

// More quads than this in a tiled image make the tiles larger instead (a tiny sprite on a huge
// rectangle must not exhaust memory).
constexpr long kMaxTiles = 16000;

Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Texture coordinates of a position inside `r`, mapping r onto uv (xmin, ymin, xmax, ymax).
Vector2 UvAt(const Rect& r, const Vector4& uv, Vector2 p) {
    // A rectangle without width or height offers nothing to measure along that axis, so the
    // coordinate stays at the minimum instead of dividing by zero.
    const Vector2 t{r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0};
    return Lerp2({uv.x, uv.y}, {uv.z, uv.w}, t);
}

// Each pair of neighbouring rim points forms a triangle with the centre, with three vertices of
// its own: four rim points give three triangles and nine vertices. The rim is not closed, so a
// full turn has to repeat its first point at the end; fewer than two points add nothing.
void AddTriangleFan(VertexBuffer& vb, Vector2 centre, const std::vector<Vector2>& rim, const Rect& r, const Vector4& uv,
                    Color32 color) {
    for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
        const int start = vb.currentVertCount();
        for (Vector2 p : {centre, rim[i], rim[i + 1]}) {
            const Vector2 t = UvAt(r, uv, p);
            vb.AddVert({p.x, p.y, 0}, color, {t.x, t.y, 0, 0});
        }
        vb.AddTriangle(start, start + 1, start + 2);
    }
}

// Where the ray from `c` at `angle` (radians, counter-clockwise from +x) leaves the rectangle.
Vector2 RimPoint(Vector2 c, float angle, const Rect& r) {
    const float dx = std::cos(angle), dy = std::sin(angle);
    float t = 1e30f;
    // The nearest side the ray heads for is where it leaves. Directions within 1e-6 of zero count
    // as parallel to a side: the float cosine of a quarter turn is about -4e-8, not 0, and from a
    // centre on the left edge that would meet the edge at distance 0 and pull the rim point back
    // into the centre.
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.xMin() - c.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.yMin() - c.y) / dy);
    if (t > 1e29f) t = 0;
    return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

Sprite* Image::activeSprite() const { return overrideSprite_ ? overrideSprite_.Get() : sprite_.Get(); }

void Image::SetSprite(Sprite* s) {
    if (sprite_.Get() == s) return;
    sprite_ = Ref<Sprite>(s);
    // Texture, border and preferred size can all differ with another sprite, so mesh, material and
    // layout are all marked.
    SetAllDirty();
}

void Image::SetOverrideSprite(Sprite* s) {
    if (overrideSprite_.Get() == s) return;
    overrideSprite_ = Ref<Sprite>(s);
    SetAllDirty();
}

void Image::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    SetVerticesDirty();
    // The preferred size depends on the type: sliced and tiled images report their borders, the
    // others the whole sprite.
    SetLayoutDirty();
}
void Image::SetPreserveAspect(bool v) {
    preserveAspect_ = v;
    SetVerticesDirty();
}
void Image::SetFillCenter(bool v) {
    fillCenter_ = v;
    SetVerticesDirty();
}
void Image::SetFillMethod(FillMethod m) {
    fillMethod_ = m;
    // An origin means a different side or corner under each method, so it returns to 0, even when
    // the same method is set again. Set the method first and the origin after it.
    fillOrigin_ = 0;
    SetVerticesDirty();
}
void Image::SetFillAmount(float v) {
    // Clamping would let NaN through, since it compares false with both bounds; the old amount is
    // kept instead.
    if (std::isnan(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == fillAmount_) return;
    fillAmount_ = v;
    SetVerticesDirty();
}
void Image::SetFillClockwise(bool v) {
    fillClockwise_ = v;
    SetVerticesDirty();
}
void Image::SetFillOrigin(int v) {
    // The range matches the four-entry tables that GenerateFilled indexes with the origin.
    // Horizontal and vertical fills only tell 1 from the rest.
    fillOrigin_ = std::clamp(v, 0, 3);
    SetVerticesDirty();
}
void Image::SetPixelsPerUnitMultiplier(float v) {
    if (!std::isfinite(v)) return;
    // The floor of 0.01 keeps a zero or negative multiplier out of pixelsPerUnit, which the size
    // and border calculations divide by.
    ppuMultiplier_ = std::max(0.01f, v);
    SetVerticesDirty();
    SetLayoutDirty();
}

float Image::pixelsPerUnit() const {
    const Sprite* s = activeSprite();
    const float spritePpu = s != nullptr ? s->pixelsPerUnit() : 100.0f;
    const Canvas* c = canvas();
    const float reference = c != nullptr ? c->referencePixelsPerUnit() : 100.0f;
    // For example, a sprite with 100 pixels per unit on a canvas with reference 100 and multiplier
    // 2 gives 2, so 64 sprite pixels cover 32 local units.
    return spritePpu / reference * ppuMultiplier_;
}

bool Image::hasBorder() const {
    const Sprite* s = activeSprite();
    if (s == nullptr) return false;
    const Vector4 b = s->border();
    // One side with a border is enough; x, y, z and w are left, bottom, right and top.
    return b.x + b.y + b.z + b.w > 0;
}

Texture* Image::mainTexture() const {
    const Sprite* s = activeSprite();
    if (s != nullptr && s->texture()) return s->texture().Get();
    return whiteTexture();
}

void Image::SetNativeSize() {
    const Sprite* s = activeSprite();
    RectTransform* rt = rectTransform();
    if (s == nullptr || rt == nullptr) return;
    const float ppu = pixelsPerUnit();
    // With both anchors on one point the size delta is the whole size, not an addition to the span
    // between the anchors.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

float Image::preferredWidth() const {
    const Sprite* s = activeSprite();
    if (s == nullptr) return 0;
    // A sliced or tiled image can shrink until only its fixed borders remain: borders of 8 and 12
    // pixels at 1 pixel per unit ask for a width of 20, whatever the sprite's full width.
    if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().x + s->border().z) / pixelsPerUnit();
    return s->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
    const Sprite* s = activeSprite();
    if (s == nullptr) return 0;
    if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().y + s->border().w) / pixelsPerUnit();
    return s->rect().height / pixelsPerUnit();
}

// The rectangle that simple and filled meshes cover: the pixel-adjusted one, or with
// preserve-aspect the largest one of the sprite's proportions that fits inside it. The pivot
// decides how the spare room is split. Without a sprite, or with a height that cannot be divided
// by, the rectangle is returned as it is.
Rect Image::DrawingRect() const {
    Rect r = GetPixelAdjustedRect();
    const Sprite* s = activeSprite();
    if (!preserveAspect_ || s == nullptr || s->rect().height <= 0 || r.height <= 0) return r;
    const float spriteRatio = s->rect().width / s->rect().height;
    const float rectRatio = r.width / r.height;
    const Vector2 pivot = rectTransform()->pivot();
    // A sprite wider in proportion keeps the full width and loses height. A 200 by 100 sprite in a
    // 100 by 100 rectangle gets height 50, and a pivot of 0.5 moves it up by 25. The other branch
    // does the same along x.
    if (spriteRatio > rectRatio) {
        const float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        const float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    // Without a sprite the base class supplies the mesh. Returning here is also what lets the
    // generators below use the active sprite unchecked.
    if (activeSprite() == nullptr) {
        Graphic::OnPopulateMesh(vb);
        return;
    }
    switch (type_) {
        case Type::Simple:
            GenerateSimple(vb);
            break;
        case Type::Sliced:
            GenerateSliced(vb);
            break;
        case Type::Tiled:
            GenerateTiled(vb);
            break;
        case Type::Filled:
            GenerateFilled(vb);
            break;
    }
}

void Image::GenerateSimple(VertexBuffer& vb) const {
    const Rect r = DrawingRect();
    const Vector4 uv = activeSprite()->outerUV();
    AddQuad(vb, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, vertexColor(), {uv.x, uv.y}, {uv.z, uv.w});
}

void Image::GenerateSliced(VertexBuffer& vb) const {
    // With no border there is nothing to hold fixed, so the image is one stretched quad, and
    // preserve-aspect then applies as it does for a simple image.
    if (!hasBorder()) {
        GenerateSimple(vb);
        return;
    }
    const Grid g = SliceGrid(GetPixelAdjustedRect());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            AddQuad(vb, {g.xs[x], g.ys[y]}, {g.xs[x + 1], g.ys[y + 1]}, vertexColor(), {g.us[x], g.vs[y]},
                    {g.us[x + 1], g.vs[y + 1]});
        }
    }
}

// Computes the four cuts per axis that split the rectangle into nine pieces. A rectangle from 0 to
// 100 with borders of 10 and 20 units is cut at 0, 10, 80 and 100. Needs an active sprite.
Image::Grid Image::SliceGrid(const Rect& r) const {
    const Sprite* s = activeSprite();
    const float ppu = pixelsPerUnit();
    Vector4 b = hasBorder() ? s->border() : Vector4{};
    b = {b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu};
    // Borders wider than the rectangle shrink in proportion.
    if (b.x + b.z > r.width && b.x + b.z > 0) {
        // For example, borders of 10 and 30 in a width of 20 are scaled by 0.5 to 5 and 15, so the
        // two inner cuts meet at 5 and do not cross.
        const float k = r.width / (b.x + b.z);
        b.x *= k;
        b.z *= k;
    }
    if (b.y + b.w > r.height && b.y + b.w > 0) {
        const float k = r.height / (b.y + b.w);
        b.y *= k;
        b.w *= k;
    }
    // The texture cuts stay where the sprite has them even when the borders shrank, so a shrunken
    // border is squeezed rather than cropped.
    const Vector4 outer = s->outerUV(), inner = s->innerUV();
    return {{r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()},
            {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()},
            {outer.x, inner.x, inner.z, outer.z},
            {outer.y, inner.y, inner.w, outer.w}};
}

// Repeats the sprite's inside over the middle of the grid, then adds the border: corners once,
// edges repeated along their length. The tile size is settled first, because the middle and the
// edges share it.
void Image::GenerateTiled(VertexBuffer& vb) const {
    const Sprite* s = activeSprite();
    const Rect r = GetPixelAdjustedRect();
    const float ppu = pixelsPerUnit();
    const Grid g = SliceGrid(r);
    // The tile is the sprite's inside (all of it without a border).
    float tileW = (s->rect().width - s->border().x - s->border().z) / ppu;
    float tileH = (s->rect().height - s->border().y - s->border().w) / ppu;
    const Rect in = Rect::MinMax(g.xs[1], g.ys[1], g.xs[2], g.ys[2]);
    // Borders that use up the whole sprite leave no inside to repeat; one tile then spans the
    // middle. The test is written negated so that NaN is caught too, and the small minimum keeps
    // the divisions below defined.
    if (!(tileW > 0)) tileW = std::max(in.width, 1e-3f);
    if (!(tileH > 0)) tileH = std::max(in.height, 1e-3f);
    // Counted in double, since the product can be far larger than a long could hold. Tiles of 1 by
    // 1 over 1000 by 1000 make 1,000,000, so both sides grow by the square root of 62.5, about
    // 7.9, which brings the count back to roughly 16000.
    const double tiles = std::ceil(in.width / tileW) * std::ceil(in.height / tileH);
    if (tiles > static_cast<double>(kMaxTiles)) {
        const float grow = static_cast<float>(std::sqrt(tiles / static_cast<double>(kMaxTiles)));
        tileW *= grow;
        tileH *= grow;
    }
    const Color32 color = vertexColor();
    // Tiles of the inside, each cut at the far edges with its texture coordinates cut alike.
    auto tileRun = [&](float x0, float x1, float y0, float y1, bool tileX, bool tileY, Vector4 uv) {
        // An axis that is not tiled takes the whole span as its step, which gives one stretched
        // piece. The minimum avoids a division by zero.
        const float stepX = tileX ? tileW : std::max(x1 - x0, 1e-6f);
        const float stepY = tileY ? tileH : std::max(y1 - y0, 1e-6f);
        // Counted, not stepped: a float position far from the origin may not move by a small step.
        auto count = [](float span, float step) -> long {
            // The small subtraction absorbs rounding: a quotient of 3.00001 gives three tiles
            // instead of a fourth that is only a sliver. A true remainder such as 2.5 still rounds
            // up to three.
            const float n = std::ceil(span / step - 1e-4f);
            // Limited while still a float, because converting a value outside the range of long is
            // undefined.
            return n > 0 ? static_cast<long>(std::min(n, static_cast<float>(kMaxTiles))) : 0;  // NaN: none
        };
        const long nx = count(x1 - x0, stepX);
        const long ny = count(y1 - y0, stepY);
        for (long j = 0; j < ny; ++j) {
            const float y = y0 + stepY * static_cast<float>(j);
            const float yEnd = std::min(y + stepY, y1);
            for (long i = 0; i < nx; ++i) {
                const float x = x0 + stepX * static_cast<float>(i);
                const float xEnd = std::min(x + stepX, x1);
                // A span of 25 with tiles of 10 ends in a tile 5 wide, which shows the first half
                // of the texture range, so the pattern is cut and not squeezed.
                const Vector2 uvMax{uv.x + (uv.z - uv.x) * (xEnd - x) / stepX, uv.y + (uv.w - uv.y) * (yEnd - y) / stepY};
                AddQuad(vb, {x, y}, {xEnd, yEnd}, color, {uv.x, uv.y}, uvMax);
            }
        }
    };
    if (fillCenter_) tileRun(in.xMin(), in.xMax(), in.yMin(), in.yMax(), true, true, {g.us[1], g.vs[1], g.us[2], g.vs[2]});
    if (!hasBorder()) return;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The middle was handled above. Of the other pieces, the bottom and top ones repeat
            // along x, the left and right ones along y, and the corners on neither axis.
            if (x == 1 && y == 1) continue;
            // A side without a border has pieces of zero width or height, which get no quad.
            if (g.xs[x + 1] - g.xs[x] <= 0 || g.ys[y + 1] - g.ys[y] <= 0) continue;
            tileRun(g.xs[x], g.xs[x + 1], g.ys[y], g.ys[y + 1], x == 1, y == 1,
                    {g.us[x], g.vs[y], g.us[x + 1], g.vs[y + 1]});
        }
    }
}

// Adds only the visible part of the sprite: a shortened quad for horizontal and vertical fills, a
// triangle fan for radial ones. An amount up to 0.001 leaves the buffer empty.
void Image::GenerateFilled(VertexBuffer& vb) const {
    if (fillAmount_ <= 0.001f) return;
    const Rect r = DrawingRect();
    const Vector4 uv = activeSprite()->outerUV();
    const Color32 color = vertexColor();
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Rect part = r;
        Vector4 partUv = uv;
        if (fillMethod_ == FillMethod::Horizontal) {
            // Position and texture range shorten together, so the sprite is revealed and not
            // squeezed. At amount 0.25 from the right, a rectangle 200 wide keeps its last 50
            // units and the last quarter of the texture range.
            part.width = r.width * fillAmount_;
            const float du = (uv.z - uv.x) * fillAmount_;
            if (fillOrigin_ == 1) {
                part.x = r.xMax() - part.width;
                partUv.x = uv.z - du;
            } else {
                partUv.z = uv.x + du;
            }
        } else {
            part.height = r.height * fillAmount_;
            const float dv = (uv.w - uv.y) * fillAmount_;
            if (fillOrigin_ == 1) {
                part.y = r.yMax() - part.height;
                partUv.y = uv.w - dv;
            } else {
                partUv.w = uv.y + dv;
            }
        }
        AddQuad(vb, {part.xMin(), part.yMin()}, {part.xMax(), part.yMax()}, color, {partUv.x, partUv.y},
                {partUv.z, partUv.w});
        return;
    }
    // A practically complete turn is the whole rectangle, so one quad replaces the fan.
    if (fillAmount_ >= 0.999f && fillMethod_ == FillMethod::Radial360) {
        AddQuad(vb, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color, {uv.x, uv.y}, {uv.z, uv.w});
        return;
    }
    // Radial fills: a fan from the centre (a corner for 90, an edge's middle for 180), starting at
    // the origin's side and turning clockwise or counter-clockwise.
    Vector2 centre = r.center();
    float start = 0, sweep = 2 * kPi;
    const float pi = kPi;
    const float dir = fillClockwise_ ? -1.0f : 1.0f;  // clockwise turns towards smaller angles
    if (fillMethod_ == FillMethod::Radial360) {
        static const float towards[4] = {-pi / 2, pi, pi / 2, 0};  // bottom, left, top, right
        start = towards[fillOrigin_];
    } else {
        // The angles that lie inside the rectangle seen from the centre: [lo, lo + sweep].
        float lo = 0;
        if (fillMethod_ == FillMethod::Radial90) {
            static const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            // The quarter circle seen from each corner starts here: lower-left looks from 0 to 90
            // degrees, upper-left from -90 to 0, upper-right from 180 to 270, lower-right from 90
            // to 180.
            static const float los[4] = {0, -pi / 2, pi, pi / 2};
            centre = {r.x + r.width * corners[fillOrigin_].x, r.y + r.height * corners[fillOrigin_].y};
            lo = los[fillOrigin_];
            sweep = pi / 2;
        } else {
            static const Vector2 mids[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            // The half circle seen from each edge's middle: bottom from 0 to 180 degrees, left
            // from -90 to 90, top from 180 to 360, right from 90 to 270.
            static const float los[4] = {0, -pi / 2, pi, pi / 2};
            centre = {r.x + r.width * mids[fillOrigin_].x, r.y + r.height * mids[fillOrigin_].y};
            lo = los[fillOrigin_];
            sweep = pi;
        }
        // A clockwise fill begins at the upper end of the range and runs down. For radial 90 at
        // the lower-left corner with amount 0.5 it goes from 90 to 45 degrees.
        start = fillClockwise_ ? lo + sweep : lo;
    }
    const float end = start + dir * sweep * fillAmount_;
    std::vector<float> angles{start};
    const Vector2 cornerPts[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    std::vector<float> cornerAngles;
    for (const Vector2& p : cornerPts) {
        // In a radial 90 fill the centre is itself a corner and has no direction from there.
        if (p.x == centre.x && p.y == centre.y) continue;
        cornerAngles.push_back(std::atan2(p.y - centre.y, p.x - centre.x));
    }
    // Every corner direction met on the way (in any turn of the circle).
    std::vector<float> between;
    // The rim needs a point at each corner passed, or the fan would cut straight across it. The
    // angles from atan2 lie within half a turn of 0, but a sweep can run further, for instance
    // from 180 to 540 degrees, so each is tried with whole turns added. The margins drop corners
    // that coincide with the start or end, which are added separately.
    for (float a : cornerAngles) {
        for (int turn = -2; turn <= 2; ++turn) {
            const float t = a + static_cast<float>(turn) * 2 * pi;
            if ((dir > 0 && t > start + 1e-5f && t < end - 1e-5f) || (dir < 0 && t < start - 1e-5f && t > end + 1e-5f)) {
                between.push_back(t);
            }
        }
    }
    // Sorted in the direction of the turn, so that neighbouring rim points belong together. A
    // clockwise radial 360 on a square, from the bottom with amount 0.5, visits -90, -135, -225
    // and -270 degrees: four rim points, three triangles.
    std::sort(between.begin(), between.end(), [dir](float a, float b) { return dir > 0 ? a < b : a > b; });
    angles.insert(angles.end(), between.begin(), between.end());
    angles.push_back(end);
    std::vector<Vector2> rim;
    for (float a : angles) rim.push_back(RimPoint(centre, a, r));
    AddTriangleFan(vb, centre, rim, r, uv, color);
}

bool Image::SetField(std::string_view name, const nlohmann::json& value) {
    auto integer = [&](int max, auto apply) {
        // Checked as a long long before the conversion to int, so a huge number is refused rather
        // than wrapped into range. The limits also keep the enum casts below on existing
        // enumerators.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > max) return false;
        apply(value.get<int>());
        return true;
    };
    auto boolean = [&](auto apply) {
        if (!value.is_boolean()) return false;
        apply(value.get<bool>());
        return true;
    };
    if (name == "sprite") {
        if (!value.is_string()) return false;
        // The first loaded sprite of that name wins. An unknown name returns false and leaves the
        // current sprite in place.
        for (const auto& s : AssetStore::FindAll<Sprite>()) {
            if (s && s->GetName() == value.get<std::string>()) {
                SetSprite(s.Get());
                return true;
            }
        }
        return false;
    }
    if (name == "type") return integer(3, [&](int v) { SetType(static_cast<Type>(v)); });
    if (name == "fillMethod") return integer(4, [&](int v) { SetFillMethod(static_cast<FillMethod>(v)); });
    if (name == "fillOrigin") return integer(3, [&](int v) { SetFillOrigin(v); });
    if (name == "fillAmount" || name == "pixelsPerUnitMultiplier") {
        float v;
        if (!fields::Float(value, v)) return false;
        name == "fillAmount" ? SetFillAmount(v) : SetPixelsPerUnitMultiplier(v);
        return true;
    }
    if (name == "preserveAspect") return boolean([&](bool v) { SetPreserveAspect(v); });
    if (name == "fillCenter") return boolean([&](bool v) { SetFillCenter(v); });
    if (name == "fillClockwise") return boolean([&](bool v) { SetFillClockwise(v); });
    return MaskableGraphic::SetField(name, value);
}

// --- RawImage ----------------------------------------------------------------------------------

void RawImage::SetTexture(Texture* t) {
    if (texture_.Get() == t) return;
    texture_ = Ref<Texture>(t);
    SetVerticesDirty();
    // The texture reaches the renderer through mainTexture and not through the vertices, so the
    // material has to be refreshed as well.
    SetMaterialDirty();
}

void RawImage::SetUvRect(Rect r) {
    if (r == uvRect_) return;
    uvRect_ = r;
    SetVerticesDirty();
}

Texture* RawImage::mainTexture() const { return texture_ ? texture_.Get() : whiteTexture(); }

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    const Texture* t = texture_.Get();
    if (rt == nullptr || t == nullptr) return;
    rt->SetAnchorMax(rt->anchorMin());
    // Texels count directly as local units here: a texture 256 wide with a uv width of 0.5 becomes
    // 128 wide.
    rt->SetSizeDelta({std::round(static_cast<float>(t->width()) * uvRect_.width),
                      std::round(static_cast<float>(t->height()) * uvRect_.height)});
}

void RawImage::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    const Rect r = GetPixelAdjustedRect();
    AddQuad(vb, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, vertexColor(), {uvRect_.xMin(), uvRect_.yMin()},
            {uvRect_.xMax(), uvRect_.yMax()});
}

bool RawImage::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "texture") {
        if (!value.is_string()) return false;
        for (const auto& t : AssetStore::FindAll<Texture>()) {
            if (t && t->GetName() == value.get<std::string>()) {
                SetTexture(t.Get());
                return true;
            }
        }
        return false;
    }
    if (name == "uvRect") {
        Rect r;
        // The value is read into a local first, so one that cannot be read leaves the current uv
        // rectangle unchanged.
        if (!fields::RectValue(value, r)) return false;
        SetUvRect(r);
        return true;
    }
    return MaskableGraphic::SetField(name, value);
}

}  // namespace engine
