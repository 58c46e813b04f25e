// Graphic meshes as the renderer receives them: simple, sliced, tiled and filled images, raw
// images, mesh modifiers in component order, cross-fades and raycasts under masks.
#include <cmath>
#include <memory>

#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"

namespace {

using engine::Image;
using engine::Vector2;
using engine::Vector3;

// AddOne and Twice give different results when swapped: (x + 1) x 2 against x x 2 + 1. A final
// position therefore shows the order in which they ran. The using line keeps the interface's
// overloads visible, which the override would otherwise hide.
class AddOne : public engine::BaseMeshEffect {
    KIV_TYPE(AddOne, engine::BaseMeshEffect, "Test.AddOne")
    void ModifyMesh(engine::VertexBuffer& b) override {
        for (int i = 0; i < b.currentVertCount(); ++i) {
            // v is a copy, so the vertex has to be written back for the change to reach the
            // buffer.
            auto v = b.PopulateUIVertex(i);
            v.position.x += 1;
            b.SetUIVertex(v, i);
        }
    }
    using IMeshModifier::ModifyMesh;
};

class Twice : public engine::BaseMeshEffect {
    KIV_TYPE(Twice, engine::BaseMeshEffect, "Test.Twice")
    void ModifyMesh(engine::VertexBuffer& b) override {
        for (int i = 0; i < b.currentVertCount(); ++i) {
            auto v = b.PopulateUIVertex(i);
            v.position.x *= 2;
            b.SetUIVertex(v, i);
        }
    }
    using IMeshModifier::ModifyMesh;
};

class Graphics : public kivtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // On the 128 x 128 texture the 64 x 32 sprite covers uv 0 to 0.5 across and 0 to 0.25 up.
        // The 32 x 32 square covers 0 to 0.25 both ways, and its 8-pixel borders put the inner
        // cuts at 8 / 128 and 24 / 128.
        texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(128, 128));
        sprite = engine::AssetStore::Add(engine::Sprite::Create("icon", texture, {0, 0, 64, 32}));
        square = engine::AssetStore::Add(engine::Sprite::Create("frame", texture, {0, 0, 32, 32}));
        square->SetBorder({8, 8, 8, 8});
    }
    // Runs a frame first so that pending changes are built into the mesh. The result is a
    // reference, so a mesh kept across a later frame may show that frame's rebuild.
    const engine::Mesh& MeshOf(engine::Graphic* g) {
        Frame();
        return g->canvasRenderer()->GetMesh();
    }
    // Expects four vertices to a quad, with the lower-left first and the opposite corner two
    // further on. Quad 2, for example, reads vertices 8 and 10. A failed ASSERT leaves this helper
    // but not the test that called it.
    void ExpectQuad(const engine::Mesh& m, int quad, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                    const std::string& what) {
        const int v = quad * 4;
        ASSERT_GE(m.vertexCount(), v + 4) << what;
        kivtest::ExpectVec({m.vertices[v].x, m.vertices[v].y}, min, what + ": lower-left");
        kivtest::ExpectVec({m.vertices[v + 2].x, m.vertices[v + 2].y}, max, what + ": upper-right");
        kivtest::ExpectVec({m.uv0[v].x, m.uv0[v].y}, uvMin, what + ": uv lower-left");
        kivtest::ExpectVec({m.uv0[v + 2].x, m.uv0[v + 2].y}, uvMax, what + ": uv upper-right");
    }
    // Adds up half the absolute cross product of each triangle, so winding does not matter and
    // overlapping triangles count twice. Writing the bound as t + 2 keeps an empty list from
    // wrapping around; it gives 0.
    static float Area(const engine::Mesh& m) {
        float area = 0;
        for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            const Vector3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
        return area;
    }

    engine::Ref<engine::Texture2D> texture;
    engine::Ref<engine::Sprite> sprite, square;
};

TEST_F(Graphics, SimpleSlicedAndRawImageMeshes) {
    auto* image = Add<Image>(Rect("simple", {100, 50}));
    image->SetSprite(sprite.Get());
    image->SetColor({1, 0, 0, 1});
    const engine::Mesh& simple = MeshOf(image);
    ASSERT_EQ(simple.vertexCount(), 4);
    ExpectQuad(simple, 0, {-50, -25}, {50, 25}, {0, 0}, {0.5f, 0.25f}, "simple");
    EXPECT_EQ(simple.triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(simple.colors[0], (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(image->canvasRenderer()->GetTexture(), texture.Get());
    EXPECT_EQ(image->canvasRenderer()->GetMaterial(), engine::Graphic::defaultGraphicMaterial());

    // Sliced: nine pieces, row by row from the bottom; the border keeps its 8 units.
    auto* sliced = Add<Image>(Rect("sliced", {100, 60}));
    sliced->SetSprite(square.Get());
    sliced->SetType(Image::Type::Sliced);
    const engine::Mesh& nine = MeshOf(sliced);
    ASSERT_EQ(nine.vertexCount(), 36);
    // The cuts in uv: the end of the first border at 0.0625, the start of the second at 0.1875 and
    // the end of the sprite at 0.25.
    const float b = 8.0f / 128, e = 24.0f / 128, f = 32.0f / 128;
    ExpectQuad(nine, 0, {-50, -30}, {-42, -22}, {0, 0}, {b, b}, "lower-left corner");
    ExpectQuad(nine, 1, {-42, -30}, {42, -22}, {b, 0}, {e, b}, "bottom edge");
    // Counting in rows of three from the bottom, quad 4 is the middle one. It takes what the
    // borders leave: 100 - 16 = 84 wide and 60 - 16 = 44 high.
    ExpectQuad(nine, 4, {-42, -22}, {42, 22}, {b, b}, {e, e}, "centre");
    ExpectQuad(nine, 8, {42, 22}, {50, 30}, {e, e}, {f, f}, "upper-right corner");
    sliced->SetFillCenter(false);
    // Without the centre, eight quads of four vertices remain.
    EXPECT_EQ(MeshOf(sliced).vertexCount(), 32);
    // Narrower than both borders: they shrink in proportion.
    sliced->rectTransform()->SetSizeDelta({10, 60});
    // The two borders want 16 units but the width is 10, so each becomes 8 x 10 / 16 = 5. The
    // height has room and keeps 8, and the uv still covers the full border.
    ExpectQuad(MeshOf(sliced), 0, {-5, -30}, {0, -22}, {0, 0}, {b, b}, "shrunk border");

    // A sprite without a border slices into the simple quad.
    sliced->SetSprite(sprite.Get());
    // Brought to the size of the first image so that the two vertex lists can be compared
    // directly.
    sliced->rectTransform()->SetSizeDelta({100, 50});
    const engine::Mesh& plain = MeshOf(sliced);
    ASSERT_EQ(plain.vertexCount(), 4);
    EXPECT_EQ(plain.vertices, MeshOf(image).vertices);

    auto* raw = Add<engine::RawImage>(Rect("raw", {40, 20}));
    raw->SetTexture(texture.Get());
    // The rectangle is position and then size, so its upper corner is at 0.25 + 0.5 = 0.75 and 0.5
    // + 0.5 = 1.
    raw->SetUvRect({0.25f, 0.5f, 0.5f, 0.5f});
    ExpectQuad(MeshOf(raw), 0, {-20, -10}, {20, 10}, {0.25f, 0.5f}, {0.75f, 1.0f}, "raw image");
    EXPECT_EQ(raw->canvasRenderer()->GetTexture(), texture.Get());
    raw->SetTexture(nullptr);
    Frame();
    EXPECT_EQ(raw->canvasRenderer()->GetTexture(), engine::Graphic::whiteTexture()) << "no texture draws white";
}

TEST_F(Graphics, TiledAndFilledImages) {
    auto* tiled = Add<Image>(Rect("tiled", {160, 32}));
    tiled->SetSprite(sprite.Get());  // 64 x 32, no border: 2.5 tiles across
    tiled->SetType(Image::Type::Tiled);
    const engine::Mesh& tiles = MeshOf(tiled);
    ASSERT_EQ(tiles.vertexCount(), 12);
    // The last tile starts at -80 + 2 x 64 = 48 and has 32 of its 64 units left, so its uv stops
    // at 0.25, half of the sprite's 0.5.
    ExpectQuad(tiles, 2, {48, -16}, {80, 16}, {0, 0}, {0.25f, 0.25f}, "the cut last tile");
    EXPECT_NEAR(Area(tiles), 160 * 32, 1e-2);
    // A tiny tile on a huge rectangle stays within bounds.
    tiled->rectTransform()->SetSizeDelta({1e6f, 1e6f});
    EXPECT_LE(MeshOf(tiled).vertexCount(), 4 * 16500);

    auto* filled = Add<Image>(Rect("filled", {100, 100}));
    filled->SetSprite(sprite.Get());
    filled->SetType(Image::Type::Filled);
    filled->SetFillMethod(Image::FillMethod::Horizontal);
    // A quarter of the width is 25 units, and the uv is cut by the same share: 0.5 x 0.25 = 0.125.
    // The picture is cropped, not squeezed.
    filled->SetFillAmount(0.25f);
    ExpectQuad(MeshOf(filled), 0, {-50, -50}, {-25, 50}, {0, 0}, {0.125f, 0.25f}, "a quarter from the left");
    // Origin 1 fills from the right, so the uv now starts at 0.5 - 0.125 = 0.375.
    filled->SetFillOrigin(1);
    ExpectQuad(MeshOf(filled), 0, {25, -50}, {50, 50}, {0.375f, 0}, {0.5f, 0.25f}, "a quarter from the right");
    struct Radial {
        Image::FillMethod method;
        float amount, area;
    };
    // On a square the covered area is the amount times 100 x 100 for these cases, so area checks
    // the radial shapes without fixing how they are split into triangles. An amount of 0 must
    // leave nothing to draw.
    for (const Radial& r : {Radial{Image::FillMethod::Radial360, 0.5f, 5000}, Radial{Image::FillMethod::Radial360, 0.25f, 2500},
                            Radial{Image::FillMethod::Radial90, 1.0f, 10000}, Radial{Image::FillMethod::Radial90, 0.5f, 5000},
                            Radial{Image::FillMethod::Radial180, 0.5f, 5000}, Radial{Image::FillMethod::Radial360, 0.0f, 0}}) {
        filled->SetFillMethod(r.method);
        filled->SetFillAmount(r.amount);
        EXPECT_NEAR(Area(MeshOf(filled)), r.area, 1.0) << static_cast<int>(r.method) << " at " << r.amount;
    }
}

TEST_F(Graphics, ModifiersRunInComponentOrderAndInactiveOnesAreSkipped) {
    engine::RectTransform* rt = Rect("effects", {100, 50});
    auto* image = Add<Image>(rt);
    Add<AddOne>(rt);
    auto* skipped = Add<Twice>(rt);
    // If this one ran as well, the left edge would end up at -49 x 4 = -196 instead of -98.
    skipped->SetEnabled(false);
    Add<Twice>(rt);
    const engine::Mesh& m = MeshOf(image);
    ASSERT_EQ(m.vertexCount(), 4);
    EXPECT_FLOAT_EQ(m.vertices[0].x, (-50 + 1) * 2.0f) << "add one, then twice; the disabled one did nothing";
    EXPECT_FLOAT_EQ(m.vertices[2].x, (50 + 1) * 2.0f);

    // An outline draws four shifted copies under the original (a triangle stream of 6 x 5).
    engine::RectTransform* outlined = Rect("outlined", {10, 10});
    auto* text = Add<Image>(outlined);
    auto* outline = Add<engine::Outline>(outlined);
    outline->SetEffectColor({0, 0, 1, 0.5f});
    outline->SetEffectDistance({2, 3});
    const engine::Mesh& o = MeshOf(text);
    ASSERT_EQ(o.vertexCount(), 30);
    // Alpha 0.5 is 127.5 out of 255 and rounds up to 128.
    EXPECT_EQ(o.colors[0], (engine::Color32{0, 0, 255, 128}));
    EXPECT_FLOAT_EQ(o.vertices[0].x, -5 + 2.0f);
    EXPECT_FLOAT_EQ(o.vertices[0].y, -5 + 3.0f);
    // Four copies of six vertices take up 0 to 23. The original starts at 24 and, being last, is
    // drawn over them.
    EXPECT_FLOAT_EQ(o.vertices[24].x, -5.0f) << "the original comes last";
    EXPECT_EQ(o.colors[24], (engine::Color32{255, 255, 255, 255}));
}

TEST_F(Graphics, NativeSizesAspectAndPixelSnapping) {
    auto* image = Add<Image>(Rect("icon", {10, 10}));
    image->SetSprite(sprite.Get());
    canvas->SetReferencePixelsPerUnit(50);  // sprite 100 over 50: two pixels a unit
    image->SetNativeSize();
    kivtest::ExpectVec(image->rectTransform()->sizeDelta(), {32, 16}, "sprite 64 x 32 at 2 pixels a unit");
    image->rectTransform()->SetSizeDelta({100, 100});
    // The sprite is twice as wide as it is high, so in a 100 x 100 rectangle it keeps the width
    // and uses 50 of the height.
    image->SetPreserveAspect(true);
    ExpectQuad(MeshOf(image), 0, {-50, -25}, {50, 25}, {0, 0}, {0.5f, 0.25f}, "kept at 2:1, centred");

    auto* raw = Add<engine::RawImage>(Rect("raw", {1, 1}));
    raw->SetTexture(texture.Get());
    raw->SetUvRect({0, 0, 0.5f, 0.25f});
    // 128 x 0.5 = 64 across and 128 x 0.25 = 32 up.
    raw->SetNativeSize();
    kivtest::ExpectVec(raw->rectTransform()->sizeDelta(), {64, 32}, "texture size times the uv rectangle");

    // Pixel-perfect overlay canvases snap graphics to whole pixels.
    canvas->SetPixelPerfect(true);
    engine::RectTransform* snapped = Rect("snapped", {10.2f, 10.2f});
    snapped->SetAnchoredPosition({0.3f, 0.3f});
    auto* g = Add<Image>(snapped);
    Frame();
    // The edges lie at 0.3 - 5.1 = -4.8 and 0.3 + 5.1 = 5.4 from the canvas centre and round to -5
    // and 5. Measured from the graphic's own pivot at 0.3, that is a start of -5.3 and a size of
    // 10.
    kivtest::ExpectRect(g->GetPixelAdjustedRect(), {-5.3f, -5.3f, 10, 10}, "snapped to the pixel grid");
}

TEST_F(Graphics, CrossFadesFollowGameTimeUnlessTheyIgnoreTimeScale) {
    auto* image = Add<Image>(Rect("fading", {10, 10}));
    Frame();
    engine::Time::SetTimeScale(0);
    image->CrossFadeAlpha(0, 1, false);
    // Three quarters of the fade's second go by in real time, while none of it passes in game
    // time.
    Frames(3, 0.25);
    EXPECT_FLOAT_EQ(image->canvasRenderer()->GetColor().a, 1.0f) << "game time stands still";
    // This fade ignores the time scale, so two frames of 0.25 bring it halfway: green falls from 1
    // to 0.5, while red starts and ends at 1.
    image->CrossFadeColor({1, 0, 0, 1}, 1, true, true);
    Frames(2, 0.25);
    const engine::Color half = image->canvasRenderer()->GetColor();
    EXPECT_NEAR(half.g, 0.5f, 1e-4);
    EXPECT_NEAR(half.r, 1.0f, 1e-4);
    Frames(2, 0.25);
    EXPECT_EQ(image->canvasRenderer()->GetColor(), (engine::Color{1, 0, 0, 1}));
    engine::Time::SetTimeScale(1);
    image->CrossFadeAlpha(0.5f, 0, false);
    // Read without running a frame, so a fade of zero length has to be applied inside the call.
    EXPECT_FLOAT_EQ(image->canvasRenderer()->GetAlpha(), 0.5f) << "no duration: at once";
    EXPECT_EQ(image->canvasRenderer()->GetColor().r, 1.0f) << "alpha only";
}

TEST_F(Graphics, MasksClipRaycastsAndRecordTheirClipRectangle) {
    engine::RectTransform* viewport = Rect("viewport", {100, 100});
    Add<engine::RectMask2D>(viewport);
    auto* image = Add<Image>(Rect("content", {300, 300}, viewport));
    Frame();
    // The canvas centre in screen pixels, on which both the viewport and the content sit.
    const Vector2 centre{640, 360};
    struct Probe {
        Vector2 at;
        bool hit;
    };
    // The viewport reaches 50 from the centre and the content 150. 49.9 is inside and exactly 50
    // is already out. 120 and 140 would hit the content but are clipped away, and 200 misses both.
    for (const Probe& p : {Probe{{centre.x + 40, centre.y}, true}, Probe{{centre.x + 49.9f, centre.y - 49.9f}, true},
                           Probe{{centre.x + 50, centre.y}, false}, Probe{{centre.x + 120, centre.y}, false},
                           Probe{{centre.x, centre.y + 140}, false}, Probe{{centre.x + 200, centre.y}, false}}) {
        EXPECT_EQ(image->Raycast(p.at, nullptr), p.hit) << p.at.x << "," << p.at.y;
    }
    EXPECT_EQ(canvas->RaycastGraphics({centre.x + 40, centre.y}), (std::vector<engine::Graphic*>{image}));
    const engine::CanvasRenderer* r = image->canvasRenderer();
    ASSERT_TRUE(r->hasRectClipping());
    kivtest::ExpectRect(r->clipRect(), {-50, -50, 100, 100}, "clip rectangle in canvas units");

    EXPECT_FALSE(r->cull());
    auto* outside = Add<Image>(Rect("outside", {10, 10}, viewport));
    // At 200 the 10-wide image spans 195 to 205, far beyond the viewport's edge at 50.
    outside->rectTransform()->SetAnchoredPosition({200, 0});
    auto* maskObject = Rect("masked", {20, 20});
    auto* maskGraphic = Add<Image>(maskObject);
    Add<engine::Mask>(maskObject)->SetShowMaskGraphic(false);
    Frame();
    EXPECT_TRUE(outside->canvasRenderer()->cull()) << "wholly outside the mask";
    EXPECT_TRUE(maskGraphic->canvasRenderer()->cull()) << "a mask that hides its graphic";
    EXPECT_TRUE(maskGraphic->Raycast(centre, nullptr)) << "but still takes pointers";

    // A group that does not block raycasts lets pointers through; a disabled mask clips nothing.
    auto* group = Add<engine::CanvasGroup>(viewport);
    group->SetBlocksRaycasts(false);
    // The group sits on the viewport and the image below it, so the setting has to reach down to
    // children.
    EXPECT_FALSE(image->Raycast({centre.x + 40, centre.y}, nullptr));
    group->SetBlocksRaycasts(true);
    viewport->sceneObject().GetComponent<engine::RectMask2D>()->SetEnabled(false);
    Frame();
    // 120 was clipped away earlier. With the mask off, the content's full reach of 150 counts
    // again.
    EXPECT_TRUE(image->Raycast({centre.x + 120, centre.y}, nullptr));
    EXPECT_FALSE(r->hasRectClipping());
    // Turned off last, since from here on the image refuses even a pointer at its centre.
    image->SetRaycastTarget(false);
    EXPECT_FALSE(image->Raycast({centre.x, centre.y}, nullptr));
}

}  // namespace
