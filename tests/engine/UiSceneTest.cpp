// User-interface trees from scene descriptions and prefabs (fields and object paths), the UI dump,
// the UI phase's hooks and a graphic's dirty callbacks, and the sprite, material and texture
// data the graphics read.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/SceneDescription.h"
#include "engine/Sprite.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDump.h"
#include "engine/ui/UiTypes.h"

namespace {

using nlohmann::json;

// Fixture for trees built by type name. On top of the usual canvas it registers the types that the
// descriptions name.
class UiScenes : public kivtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::RegisterUiTypes();
        // The camera is registered separately because the description below names "Engine.Camera"
        // as a component.
        engine::RegisterType<engine::Camera>();
    }
};

TEST_F(UiScenes, FieldsAndObjectPathsFromADescription) {
    // Three values are wrong on purpose: a path to no object, a sprite name that does not exist
    // and a number no float can hold. Each must leave one log entry while the rest of the tree is
    // still built.
    const json tree = json::parse(R"({"name": "Hud", "components": [
        {"type": "Engine.RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [10, 20],
                                                    "offsetMax": [-10, -20]}},
        {"type": "Engine.Canvas", "fields": {"renderMode": 1, "worldCamera": {"path": "Eyes/Camera"},
                                             "planeDistance": 50}},
        {"type": "Engine.CanvasGroup", "fields": {"alpha": 0.5, "nothere": {"path": "Nowhere"}}}],
      "children": [
        {"name": "Eyes", "children": [{"name": "Camera", "components": [{"type": "Engine.Camera"}]}]},
        {"name": "Label", "components": [{"type": "Engine.RectTransform", "fields": {"sizeDelta": [200, 40]}},
            {"type": "Engine.UI.Text", "fields": {"text": "Hi", "font": "builtin", "fontSize": 20, "alignment": 4}},
            {"type": "Engine.UI.Outline", "fields": {"effectDistance": [2, -2]}}]},
        {"name": "Icon", "components": [{"type": "Engine.RectTransform"},
            {"type": "Engine.UI.Image", "fields": {"type": 1, "fillCenter": false, "sprite": "missing",
                                                   "fillAmount": 1e300}}]}]})");
    std::string error;
    // The wrong values do not make the description invalid: they are reported when the tree is
    // instantiated, not here.
    ASSERT_TRUE(engine::SceneDescription::Validate(tree, &error)) << error;
    engine::SceneObject* hud = engine::SceneDescription::Instantiate(tree);
    ASSERT_NE(hud, nullptr);
    auto* c = hud->GetComponent<engine::Canvas>();
    ASSERT_NE(c, nullptr);
    // The path starts at the object that holds the component, so "Eyes/Camera" is looked up below
    // "Hud". The camera is a child listed after the canvas component, so the reference can only be
    // filled in once the children exist.
    ASSERT_NE(c->worldCamera(), nullptr) << "resolved along the relative path";
    EXPECT_EQ(c->worldCamera()->sceneObject().GetName(), "Camera");
    EXPECT_EQ(log->Count(engine::LogType::Error, "'Nowhere', which leads to no object"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "'sprite' of Engine.UI.Image"), 1) << "no sprite of that name";
    EXPECT_EQ(log->Count(engine::LogType::Warning, "'fillAmount' of Engine.UI.Image"), 1) << "too large for a float";
    auto* label = hud->transform().Find("Label")->sceneObject().GetComponent<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Hi");
    // Enum fields are given as numbers in a description: 4 is MiddleCenter here, and the image's
    // type 1 below is Sliced.
    EXPECT_EQ(label->alignment(), engine::TextAnchor::MiddleCenter);
    auto* icon = hud->transform().Find("Icon")->sceneObject().GetComponent<engine::Image>();
    EXPECT_EQ(icon->type(), engine::Image::Type::Sliced);
    EXPECT_FALSE(icon->fillCenter());

    // The same tree from a prefab: the path resolves inside the copy.
    std::string perror;
    auto prefab = engine::Prefab::FromJson("hud", tree.dump(), &perror);
    ASSERT_NE(prefab, nullptr) << perror;
    engine::SceneObject* copy = prefab->Instantiate();
    ASSERT_NE(copy->GetComponent<engine::Canvas>()->worldCamera(), nullptr);
    // If the copy held the first tree's camera, both canvases would share one object. A path has
    // to be resolved anew for each instance.
    EXPECT_NE(copy->GetComponent<engine::Canvas>()->worldCamera(), c->worldCamera());
}

TEST_F(UiScenes, TheDumpShowsEveryCanvasTree) {
    // At scale 2 the 1280 x 720 screen is 640 x 360 canvas units, so the dump's "rect" and
    // "screen" values differ and cannot be mixed up unnoticed.
    canvas->SetScaleFactor(2);
    engine::RectTransform* label = Rect("Label", {100, 20});
    // The label's lower-left corner is at (10 - 50, -10) = (-40, -10) in canvas units. On the
    // screen that is 640 - 2 x 40 = 560 and 360 - 2 x 10 = 340, with the size doubled to 200 x 40.
    label->SetAnchoredPosition({10, 0});
    auto* text = Add<engine::Text>(label);
    text->SetText("say \"hi\"");
    text->SetColor({1, 0, 0, 1});
    engine::RectTransform* icon = Rect("Icon", {10, 10}, label);
    Add<engine::Image>(icon);
    // An inactive object must stay in the dump, marked as such, rather than vanish from it.
    icon->sceneObject().SetActive(false);
    // A describer adds its own keys to the node of an object with that component. Registering it
    // for the Text type is what makes the cast below fit.
    engine::UiDump::AddDescriber(engine::Text::StaticType(), [](const engine::Component& c, json& node) {
        node["fontSize"] = static_cast<const engine::Text&>(c).fontSize();
    });
    Frame();
    const json dump = engine::UiDump::Json();
    // The size is asserted first because the lines below index into the array through a const
    // reference, which does not create missing elements.
    ASSERT_EQ(dump["canvases"].size(), 1u);
    const json& root = dump["canvases"][0];
    EXPECT_EQ(root["rect"], json::array({-320, -180, 640, 360}));
    EXPECT_EQ(root["screen"], json::array({0, 0, 1280, 720}));
    const json& node = root["children"][0];
    EXPECT_EQ(node["rect"], json::array({-40, -10, 100, 20})) << "in canvas units";
    EXPECT_EQ(node["screen"], json::array({560, 340, 200, 40})) << "in pixels";
    EXPECT_EQ(node["fontSize"], 14) << "from the describer";
    EXPECT_EQ(node["children"][0]["activeSelf"], false);
    const std::string text1 = engine::UiDump::Write(engine::UiDump::Format::Text);
    // The header holds the frame number, so this text depends on exactly one frame having run
    // before the dump.
    EXPECT_NE(text1.find("UI dump at frame 1\n  Canvas canvas="), std::string::npos) << text1;
    // The keys stand in alphabetical order, and quotes inside a text are escaped, so a label's
    // content cannot be taken for the end of its value.
    EXPECT_NE(text1.find("    Label color=(1.0, 0.0, 0.0, 1.0) fontSize=14 rect=(-40.0, -10.0, 100.0, 20.0) "
                         "screen=(560.0, 340.0, 200.0, 40.0) text=\"say \\\"hi\\\"\"\n"),
              std::string::npos)
        << text1;
    EXPECT_NE(text1.find("      Icon [inactive]"), std::string::npos) << text1;
    // The byte 0xFF is not valid UTF-8, and nlohmann's serializer throws on such strings by
    // default. The dump has to deal with it and keep the readable part.
    text->SetText("bad \xFF byte");
    EXPECT_NE(engine::UiDump::Write(engine::UiDump::Format::Json).find("bad"), std::string::npos) << "no throw";
}

TEST_F(UiScenes, HooksRunBeforeLayoutAndDirtyCallbacksFire) {
    engine::RectTransform* box = Rect("Box", {100, 10});
    // The fitter and the text share one object, so the text's preferred height directly becomes
    // the height of the box.
    auto* fitter = Add<engine::ContentSizeFitter>(box);
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    auto* text = Add<engine::Text>(box);
    text->SetFont(engine::Text::BuiltinFont());
    text->SetFontSize(10);
    int vertices = 0, layouts = 0;
    // The callbacks are registered after the font and size are set, so those changes are not
    // counted.
    text->RegisterDirtyVerticesCallback([&] { ++vertices; });
    const int layoutId = text->RegisterDirtyLayoutCallback([&] { ++layouts; });
    // The hook changes the text inside the frame but ahead of the layout step. The two lines give
    // 2 x 12 = 24 at once, not one frame late.
    const int hook = engine::CanvasUpdate::AddHook([&] { text->SetText("a\nb"); });
    Frame();
    EXPECT_FLOAT_EQ(box->rect().height, 24) << "the hook's change is laid out in the same phase";
    EXPECT_EQ(vertices, 2) << "the new text, then the fitted size";
    // Only the new text asks for a layout. The fitted size redraws the graphic but does not mark
    // the layout dirty again.
    EXPECT_EQ(layouts, 1);
    // With the hook still in place, the next frame would put the two-line text back and the height
    // would not fall to 12.
    engine::CanvasUpdate::RemoveHook(hook);
    // One function removes a callback of either kind by its id. The next text change therefore
    // raises the vertex count to 3 and leaves the layout count at 1.
    text->UnregisterDirtyCallback(layoutId);
    text->SetText("a");
    EXPECT_EQ(vertices, 3);
    EXPECT_EQ(layouts, 1);
    Frame();
    EXPECT_FLOAT_EQ(box->rect().height, 12);
}

TEST_F(UiScenes, SpriteBordersMaterialCopiesAndWrapModes) {
    // The 64 x 32 size is the divisor for the UV values below.
    auto texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(64, 32));
    std::string error;
    auto atlas = engine::SpriteAtlas::FromJson("ui", R"({"sprites": [
        {"name": "button", "rect": [0, 0, 32, 16], "border": [4, 2, 4, 2]},
        {"name": "wide", "rect": [32, 0, 32, 32], "border": [30, 0, 30, 0]}]})", texture, &error);
    ASSERT_NE(atlas, nullptr) << error;
    const engine::Sprite* button = atlas->GetSprite("button").Get();
    EXPECT_EQ(button->border(), (engine::Vector4{4, 2, 4, 2}));
    EXPECT_EQ(button->outerUV(), (engine::Vector4{0, 0, 0.5f, 0.5f}));
    // Borders are given as left, bottom, right, top. The inner UVs lie inside the 32 x 16
    // rectangle by those amounts: 4 and 32 - 4 = 28 across, 2 and 16 - 2 = 14 up, each over the
    // texture's size.
    EXPECT_EQ(button->innerUV(), (engine::Vector4{4.0f / 64, 2.0f / 32, 28.0f / 64, 14.0f / 32}));
    // Borders of 30 on both sides would need 60 units in a rectangle 32 wide, so they are reduced
    // to 16 each and meet in the middle.
    EXPECT_EQ(atlas->GetSprite("wide")->border(), (engine::Vector4{16, 0, 16, 0})) << "cut to the rectangle";
    // A border needs four numbers. With a single one the atlas is refused as a whole and null
    // comes back.
    EXPECT_EQ(engine::SpriteAtlas::FromJson("bad", R"({"sprites": [{"name": "x", "rect": [0, 0, 1, 1], "border": [1]}]})",
                                            texture, &error),
              nullptr);

    engine::Material source("UI/Gray");
    source.SetName("gray");
    source.SetFloat("_grayScale", 0.2f);
    source.EnableKeyword("GRAY_ON");
    // The copy is made between two writes of the same float. It must keep the 0.2 it was made
    // with, along with the shader, name and keyword.
    auto copy = engine::Material::CopyOf(source);
    source.SetFloat("_grayScale", 1);
    EXPECT_EQ(copy->shaderName(), "UI/Gray");
    EXPECT_EQ(copy->GetName(), "gray");
    EXPECT_FLOAT_EQ(copy->GetFloat("_grayScale"), 0.2f) << "a copy, not a share";
    EXPECT_TRUE(copy->IsKeywordEnabled("GRAY_ON"));

    EXPECT_EQ(texture->wrapMode(), engine::TextureWrapMode::Repeat);
    texture->SetWrapMode(engine::TextureWrapMode::MirrorOnce);
    // The number behind the enum value is checked too, so reordering the enum would fail here.
    EXPECT_EQ(static_cast<int>(texture->wrapMode()), 3);
}

}  // namespace
