// Gradients, grey texts and grey materials, and the two shader helpers, on real graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/Text.h"
#include "ui/widgets/ColourEffects.h"
#include "ui/widgets/WidgetContent.h"

namespace {

using Framework::UIGradient;
using Framework::UIGray;
using Framework::UITextGray;
using engine::Color;
using engine::Color32;

// Compares each channel on its own with a small tolerance, because the grey values come out of
// float arithmetic. EXPECT_NEAR does not stop the test, so one run reports every channel that
// differs.
void ExpectColor(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5);
    EXPECT_NEAR(actual.g, expected.g, 1e-5);
    EXPECT_NEAR(actual.b, expected.b, 1e-5);
    EXPECT_NEAR(actual.a, expected.a, 1e-5);
}

class ColourEffectsTest : public widgettest::ContentTest {
protected:
    void TearDown() override {
        // The grey material is set through a static call, so it would outlive the test. The
        // subtree test needs to start with none, since it first expects the "no grey material"
        // error.
        UIGray::ResetForTesting();
        ContentTest::TearDown();
    }
    engine::Text* MakeText(const std::string& value, const char* name = "label", engine::Transform* parent = nullptr) {
        auto* t = Rect(name, {200, 40}, parent)->sceneObject().AddComponent<engine::Text>();
        t->SetFont(engine::Text::BuiltinFont());
        t->SetFontSize(10);
        t->SetText(value);
        return t;
    }
    engine::Image* MakeImage(const char* name, engine::Transform* parent = nullptr) {
        return Rect(name, {10, 10}, parent)->sceneObject().AddComponent<engine::Image>();
    }
    // The material in the bundle has _grayScale at 0, so any other value read later must have been
    // written by the greying call. A failed ASSERT returns from this helper only, and the calling
    // test carries on.
    void SetUpGrey() {
        UIGray::SetupMaterial(BundleResource("ui/grey", {{"grey.mat.json", "material",
                                                          restest::Bytes(R"({"shader": "UI/Grey", "floats": {"_grayScale": 0}})"), nullptr}}));
        ASSERT_NE(UIGray::grayMaterial(), nullptr);
    }
};

// The test sets no colours at first, so it also pins the gradient's defaults: white at the top and
// orange at the bottom. The text's alpha of 0.5 becomes 128 in the vertices (0.5 * 255 = 127.5,
// rounded up).
TEST_F(ColourEffectsTest, EachGlyphGetsItsOwnVerticalGradientKeepingItsAlpha) {
    engine::Text* text = MakeText("ab");
    text->SetColor({1, 1, 1, 0.5f});
    auto* gradient = UIGradient::Get(text);
    // Get accepts the component or its object and hands back the effect that is already there, so
    // asking twice does not stack two gradients.
    EXPECT_EQ(UIGradient::Get(&text->sceneObject()), gradient);
    Frame();
    const engine::Mesh& m = text->canvasRenderer()->GetMesh();
    ASSERT_EQ(m.colors.size(), 12u) << "two glyph quads as a triangle list";
    const Color32 white{255, 255, 255, 128}, orange{255, 153, 0, 128};
    // Entries 0, 1 and 5 are the corners on a glyph's top edge, and 2, 3 and 4 those on its bottom
    // edge. Comparing with i % 6 makes the second glyph start at white again, so the gradient runs
    // over each glyph and not over the whole text.
    const std::vector<Color32> quad{white, white, orange, orange, orange, white};
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(m.colors[i], quad[i % 6]) << i;

    // Without the graphic's alpha all four channels are replaced; colours show at the next rebuild.
    gradient->useGraphicAlpha = false;
    gradient->SetColor({0, 0, 255, 255}, {0, 255, 0, 255});
    text->SetVerticesDirty();
    Frame();
    // The text still has alpha 0.5, so 255 here can only be the gradient's own alpha. Index 0 is a
    // top corner and index 2 a bottom one.
    EXPECT_EQ(text->canvasRenderer()->GetMesh().colors[0], (Color32{0, 0, 255, 255}));
    EXPECT_EQ(text->canvasRenderer()->GetMesh().colors[2], (Color32{0, 255, 0, 255}));
}

TEST_F(ColourEffectsTest, AGreyTextRemembersItsColoursUntilCleared) {
    engine::Text* text = MakeText("hp");
    text->SetColor({1, 0, 0, 0.5f});
    auto* outline = text->sceneObject().AddComponent<engine::Outline>();
    outline->SetEffectColor({0, 0, 1, 1});
    auto* gradient = UIGradient::Get(text);
    auto* grey = UITextGray::Get(text);
    grey->SetGray(true);
    // The second call must not record the colours again. If it did, the grey 0.299 would be taken
    // for the original, and SetGray(false) would bring back grey instead of red.
    grey->SetGray(true);
    // Pure red leaves only its weight, 1 * 0.299, in all three channels, and the outline's pure
    // blue leaves 0.114. Alpha becomes 1 even though the text had 0.5.
    ExpectColor(text->color(), {0.299f, 0.299f, 0.299f, 1});
    ExpectColor(outline->effectColor(), {0.114f, 0.114f, 0.114f, 1});
    // The expected value goes through the same GetGrayColor, so this checks that the gradient is
    // greyed along with the text, not the weights themselves.
    EXPECT_EQ(gradient->BottomColor(), Color32::From(UITextGray::GetGrayColor(Color32{255, 153, 0, 255}.ToColor())));
    grey->SetGray(false);
    // The alpha of 0.5 comes back too, so it is remembered together with the colour.
    ExpectColor(text->color(), {1, 0, 0, 0.5f});
    ExpectColor(outline->effectColor(), {0, 0, 1, 1});
    EXPECT_EQ(gradient->TopColor(), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(gradient->BottomColor(), (Color32{255, 153, 0, 255}));
    EXPECT_FALSE(grey->isGrayNow());
}

// The tree is root with the children "skip" and "label", and "leaf" below "skip". One call on the
// root has to reach images and texts at every depth.
TEST_F(ColourEffectsTest, GreyingASubtreeSkipsIgnoredNamesAndLeavesNoOrphanedCopies) {
    engine::Image* root = MakeImage("root");
    engine::Image* skipped = MakeImage("skip", &root->transform());
    engine::Image* grandchild = MakeImage("leaf", &skipped->transform());
    engine::Text* label = MakeText("x", "label", &root->transform());
    auto* gray = UIGray::Get(root);

    // Nothing to grey with yet: an error and no change.
    gray->SetGray(true, true, 0.5f, {});
    EXPECT_EQ(log->Errors("no grey material"), 1);
    EXPECT_EQ(root->material(), engine::Graphic::defaultGraphicMaterial());
    EXPECT_FALSE(UITextGray::Get(label)->isGrayNow());

    SetUpGrey();
    // "other" matches no object in the tree, which does no harm. The list is compared with object
    // names, here the one given to MakeImage.
    gray->SetGray(true, true, 0.5f, {"other", "skip"});
    ASSERT_NE(root->material(), engine::Graphic::defaultGraphicMaterial());
    EXPECT_FLOAT_EQ(root->material()->GetFloat("_grayScale"), 0.5f);
    EXPECT_EQ(skipped->material(), engine::Graphic::defaultGraphicMaterial()) << "ignored by name";
    EXPECT_FLOAT_EQ(grandchild->material()->GetFloat("_grayScale"), 0.5f) << "its children still greyed";
    EXPECT_TRUE(UITextGray::Get(label)->isGrayNow());
    EXPECT_NE(root->material(), grandchild->material()) << "a copy each";

    // A later child is not grey until the walk runs again.
    engine::Image* late = MakeImage("late", &root->transform());
    EXPECT_EQ(late->material(), engine::Graphic::defaultGraphicMaterial());

    // Counted while the grey copies of root and leaf exist. If replaced or cleared copies stayed
    // alive, each of the hundred rounds below would add more.
    const std::size_t materials = engine::AssetStore::FindAll<engine::Material>().size();
    for (int i = 0; i < 100; ++i) {
        // From the second round on, the tree is still grey from the round before, so this call has
        // copies to replace. ClearGray then covers the other way a copy goes out of use.
        gray->ApplyGray(true, {});
        gray->ClearGray(true, {});
        gray->SetGrayWithMaterial(true, 0.3f);
    }
    gray->SetGrayWithMaterial(false, 0);
    Frame();
    // The bound is "at most" because the starting count included grey copies that the final
    // clearing removes, so the total may end below it.
    EXPECT_LE(engine::AssetStore::FindAll<engine::Material>().size(), materials) << "replaced and cleared copies are destroyed";
    EXPECT_EQ(root->material(), engine::Graphic::defaultGraphicMaterial());
    EXPECT_FALSE(UITextGray::Get(label)->isGrayNow());
    EXPECT_TRUE(UIGray::ContainName({"a", "b"}, "a"));
    // Names match exactly, including case.
    EXPECT_FALSE(UIGray::ContainName({"a", "b"}, "A"));
}

TEST_F(ColourEffectsTest, TheMaskBlendWritesThePlaceWithinTheTextureRectangle) {
    auto* raw = Rect("raw", {10, 10})->sceneObject().AddComponent<engine::RawImage>();
    raw->SetUvRect({0.25f, 0.5f, 0.5f, 0.5f});
    auto* blend = raw->sceneObject().AddComponent<Kiv::KanvoUIMaskBlendComponent>();
    engine::VertexBuffer buffer;
    // Worked through for x: (0.5 - 0.25) / 0.5 = 0.5 of the way across the rectangle; for y: (0.75
    // - 0.5) / 0.5 = 0.5. The component stores that place plus 1, hence 1.5 in both channels of
    // uv1.
    buffer.AddVert({0, 0, 0}, {255, 255, 255, 255}, {0.5f, 0.75f, 0, 0});
    blend->ModifyMesh(buffer);
    const engine::UIVertex v = buffer.PopulateUIVertex(0);
    EXPECT_FLOAT_EQ(v.uv1.x, 1.5f);
    EXPECT_FLOAT_EQ(v.uv1.y, 1.5f);
}

TEST_F(ColourEffectsTest, TheGradientShaderGetsTheSpritesTextureRectangleOnly) {
    auto texture = std::make_unique<engine::Texture2D>(64, 64);
    // The sprite takes a Ref made from the raw pointer, while the unique_ptr above keeps
    // ownership, so the texture has to stay in scope until the test ends.
    auto sprite = engine::AssetStore::Add(engine::Sprite::Create("s", engine::Ref<engine::Texture2D>(texture.get()), {16, 0, 32, 32}));
    auto gradientShader = engine::AssetStore::Add(std::make_unique<engine::Material>("Kiv/ui_image_gradient"));
    auto otherShader = engine::AssetStore::Add(std::make_unique<engine::Material>("UI/Default"));
    std::vector<engine::Image*> images;
    // Both images get the same sprite and component, so the material's shader is the only
    // difference between them.
    for (engine::Material* m : {gradientShader.Get(), otherShader.Get()}) {
        engine::Image* image = MakeImage("g");
        image->SetSprite(sprite.Get());
        image->SetMaterial(m);
        image->sceneObject().AddComponent<Kiv::KanvoGradientComponent>();
        images.push_back(image);
    }
    Frame();
    // Read from the very material given to the image, so the component writes to that object and
    // not to a copy. The vector holds two corners, not a corner and a size: x = 16 / 64 = 0.25, z
    // = (16 + 32) / 64 = 0.75, w = 32 / 64 = 0.5.
    const engine::Vector4 uv = gradientShader->GetVector("_UvRect");
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.z, 0.75f);
    EXPECT_FLOAT_EQ(uv.w, 0.5f);
    EXPECT_FALSE(otherShader->HasProperty("_UvRect"));
}

}  // namespace
