// Fonts loaded at run time through the resource registry (bundles built with the packer's
// library, served by a web layer the test drives), and text measuring.
#include <gtest/gtest.h>

#include "engine/Font.h"
#include "engine/RectTransform.h"
#include "resources/FakeWebLayer.h"
#include "resources/ResTestSupport.h"
#include "resources/BundleResourceLoader.h"
#include "ui/widgets/TextLocalization.h"

namespace {

using Framework::ResourceCache;
using Kiv::LocalizableText;
using Kiv::TextLocalization;

// Fixture that puts a fake web layer under the resource cache. ServeFont lays a packed bundle
// where a request will look for it, MakeText builds a label that wants a font by name, and the web
// answers wait for Pump, so a test can act while a load is under way.
class LocalizedFont : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        web = std::make_shared<restest::FakeWebLayer>();
        Framework::IBundleWebLayer::SetCurrent(web);
        SetMode(Framework::ResourceLoadMode::AssetBundle);
    }
    void TearDown() override {
        // The current layer is global state, so it is taken out before the base class tears down
        // and does not carry over into a later test.
        Framework::IBundleWebLayer::SetCurrent(nullptr);
        ResourceTest::TearDown();
    }
    // A bundle at `path` whose one asset is a font named after the path.
    void ServeFont(const std::string& path) {
        // For "fonts/a" the asset is assets/gameassets/fonts/a.ttf, and the bundle is served under
        // the full path of the bare "fonts/a", without the .data ending used for the packed file.
        const auto file = MakeBundle(path + ".data", {{"assets/gameassets/" + path + ".ttf", "font", restest::Bytes("ttf:" + path), nullptr}});
        web->bodies[Framework::FileUtils::FullPathForFile(path)] = restest::ReadBytes(file);
    }
    void Pump(int frames = 4) {
        // Each round steps a frame first, then answers the requests made so far; the two frames at
        // the end let the last answers be handled.
        for (int i = 0; i < frames; ++i) {
            Frame();
            web->FinishAll();
        }
        Frames(2);
    }
    // An inactive object with a localised text that names `fontName`, activated when `activate`.
    LocalizableText* MakeText(const std::string& fontName, bool activate = true) {
        auto* o = engine::SceneObject::Create("label");
        // Inactive from the start, so the font name and both components are in place before
        // anything is enabled.
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 20});
        auto* loc = o->AddComponent<TextLocalization>();
        EXPECT_TRUE(loc->SetField("_fontName", fontName));
        auto* text = o->AddComponent<LocalizableText>();
        if (activate) o->SetActive(true);
        return text;
    }
    std::shared_ptr<restest::FakeWebLayer> web;
};

TEST_F(LocalizedFont, AFontAlreadyLoadedIsInPlaceWhenTheTextIsEnabled) {
    ServeFont("fonts/main");
    bool loaded = false;
    auto tag = 0;
    ResourceCache::Instance().GetResource("fonts/main", ResourceCache::CompleteHandler(&tag, [&](std::shared_ptr<Framework::Resource> r) { loaded = r->IsSuccess(); }));
    Pump();
    ASSERT_TRUE(loaded);
    // No Pump follows: the resource is already complete, so the font must be set by the activation
    // itself.
    LocalizableText* text = MakeText("fonts/main");
    ASSERT_NE(text->font(), nullptr) << "set before the first layout";
    EXPECT_NE(text->font()->GetName().find("main"), std::string::npos);
}

TEST_F(LocalizedFont, LaterFontChangesWinAndFailuresChangeNothing) {
    ServeFont("fonts/a");
    ServeFont("fonts/b");
    LocalizableText* text = MakeText("fonts/a");
    auto* loc = text->sceneObject().GetComponent<TextLocalization>();
    EXPECT_TRUE(loc->isLoading());
    loc->SetFont("fonts/b");  // before a's font arrives: a's handler goes
    Pump();
    ASSERT_NE(text->font(), nullptr);
    EXPECT_NE(text->font()->GetName().find("b"), std::string::npos);
    EXPECT_FALSE(loc->isLoading());

    // A bundle whose asset is no font keeps the font; a measurement does not ask again.
    const auto file = MakeBundle("fonts/text.data", {restest::TextAssetInput("assets/gameassets/fonts/text.txt", "x")});
    web->bodies[Framework::FileUtils::FullPathForFile("fonts/text")] = restest::ReadBytes(file);
    loc->SetFont("fonts/text");
    Pump();
    EXPECT_NE(text->font()->GetName().find("b"), std::string::npos);
    EXPECT_FALSE(loc->isLoading());
    (void)text->preferredWidth();
    EXPECT_FALSE(loc->isLoading());
}

TEST_F(LocalizedFont, ATextWithAFontNeverAsks) {
    ServeFont("fonts/main");
    LocalizableText* text = MakeText("fonts/main", false);
    // The font is set by hand while the object is inactive; measuring then finds one and leaves
    // the localisation component asleep.
    text->SetFont(engine::Text::BuiltinFont());
    auto* loc = text->sceneObject().GetComponent<TextLocalization>();
    text->preferredWidth();
    EXPECT_FALSE(loc->hasEnabled()) << "the text's own check asks nothing";
}

TEST_F(LocalizedFont, AnInactiveTextMeasuredAndDestroyedLeavesNoHandlerBehind) {
    ServeFont("fonts/main");
    LocalizableText* text = MakeText("fonts/main", false);
    (void)text->preferredWidth();  // the component never woke, yet its load is under way
    auto* loc = text->sceneObject().GetComponent<TextLocalization>();
    ASSERT_TRUE(loc->isLoading());
    engine::Object::DestroyImmediate(&text->sceneObject());
    auto& cache = ResourceCache::Instance();
    // The lookup starts no load of its own. Destroying the text must withdraw its handler although
    // the load goes on, as the finished resource after Pump shows.
    EXPECT_EQ(cache.ListenerCount(cache.GetResourceNoLoadIfNotExists("fonts/main")), 0u);
    Pump();  // the completion reaches nothing freed
    EXPECT_TRUE(cache.GetResourceNoLoadIfNotExists("fonts/main")->IsDone());
}

TEST_F(LocalizedFont, MeasuringUsesTheElementsSettings) {
    LocalizableText* text = MakeText("", true);
    text->SetFont(engine::Text::BuiltinFont());
    text->SetFontSize(10);
    // A null element or an empty string measures 0. The built-in font at size 10 gives 5 per
    // letter here, so "abcd" is 4 * 5 = 20 wide, and its single line is 12 high.
    EXPECT_FLOAT_EQ(Kiv::TextGeneratorUtil::GetPreferredWidth("abcd", nullptr), 0);
    EXPECT_FLOAT_EQ(Kiv::TextGeneratorUtil::GetPreferredWidth("", text), 0);
    EXPECT_FLOAT_EQ(Kiv::TextGeneratorUtil::GetPreferredWidth("abcd", text), 20);
    EXPECT_FLOAT_EQ(Kiv::TextGeneratorUtil::GetPreferredHeight("abcd", text), 12);
}

}  // namespace
