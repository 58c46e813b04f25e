// Bundles built by kiv-pack from a source folder, loaded back through the engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PackTestUtil.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/DataAsset.h"
#include "engine/Font.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/SceneObject.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Transform.h"
#include "pack/BundleBuilder.h"

namespace {

using engine::AssetBundle;
using engine::Ref;
namespace fs = std::filesystem;

// A component the prefab names by type, with one field; remembers what it saw when it woke.
class Label : public engine::Component {
    KIV_TYPE(Label, engine::Component, "PackTest.Label")

    std::string text;
    // Stays 0 for the panel prefab, whose "count" is the string "many": the conversion in SetField
    // throws before the assignment happens.
    int count = 0;
    // The starting text tells a label that never woke from one that woke before its fields were
    // set, which would hold an empty string instead.
    std::string textAtAwake = "<not awake>";
    // Returns true once the field is taken. Other names go on to the base class, and so does a
    // "text" whose value is not a string. "count" has no such check, so its exception reaches
    // whoever is setting the fields.
    bool SetField(std::string_view name, const nlohmann::json& value) override {
        if (name == "text" && value.is_string()) {
            text = value.get<std::string>();
            return true;
        }
        if (name == "count") {
            count = value.get<int>();  // throws for a value of another kind
            return true;
        }
        return Component::SetField(name, value);
    }
    // Takes a copy at wake time, since reading text later could not show whether the fields were
    // set before or after Awake.
    void Awake() override { textAtAwake = text; }
};

// A data asset naming sprites and a texture of other assets.
class Deck : public engine::DataAsset {
    KIV_TYPE(Deck, engine::DataAsset, "PackTest.Deck")

    std::vector<engine::Ref<engine::Sprite>> cards;
    engine::Ref<engine::Texture2D> back;
    // Each reference is resolved by name and wanted type while the asset is being read. A card
    // that resolves to nothing still takes its place in the list, so positions match the JSON:
    // "b", "nosuch", "a" gives three entries with the middle one empty.
    bool ReadFields(const nlohmann::json& fields, const Resolver& resolve, std::string& error) override {
        // A missing "cards" falls back to an empty array, so a deck without cards is valid and the
        // loop does not run.
        for (const auto& c : fields.value("cards", nlohmann::json::array())) {
            cards.push_back(resolve(c.get<std::string>(), engine::Sprite::StaticType()).As<engine::Sprite>());
        }
        // The type matters here: "icons" is the name of both an atlas and a picture in ui/login,
        // and asking for Texture2D picks the picture.
        if (fields.contains("back")) back = resolve(fields["back"].get<std::string>(), engine::Texture2D::StaticType()).As<engine::Texture2D>();
        // The comma expression stores the message and then yields false. The mere presence of
        // "bad" is enough, whatever its value, and gives the test a way to make a registered type
        // refuse its fields.
        if (fields.contains("bad")) return error = "a bad deck", false;
        return true;
    }
};

// The root label puts a value of the wrong kind and an unknown field ahead of "text", so seeing
// "hello" later shows that neither stops the remaining fields. One child is inactive, and the
// other names a component type that is not registered.
constexpr const char* kPrefab = R"({
  "name": "Panel", "layer": 5, "tag": "UI", "position": [1, 2, 3], "euler": [0, 90, 0],
  "components": [{"type": "PackTest.Label", "fields": {"count": "many", "nosuch": 1, "text": "hello"}}],
  "children": [
    {"name": "Hidden", "active": false, "scale": [2, 2, 2],
     "components": [{"type": "PackTest.Label", "fields": {"text": "deep"}}]},
    {"name": "Button", "components": [{"type": "No.Such.Type"}]}
  ]})";

// Each test gets the same small source tree and calls Build itself, so it can change files or the
// map first. Several tests count exact assets, bundles and names, so a file added in SetUp changes
// those expectations too.
class BundleRoundTrip : public packtest::AssetTest {
protected:
    // Label has to be registered before a prefab is instantiated, because the prefab knows it only
    // by the text "PackTest.Label". Deck is left to the one test that uses it.
    void SetUp() override {
        AssetTest::SetUp();
        engine::RegisterType<Label>();
        const fs::path s = src_.path();
        packtest::WriteFile(s / "fx/common/glow.png", packtest::SmallPng());
        // The shader name "Fx/Glow" differs from the file name and follows a comment line, so it
        // has to be read out of the text. The material below refers to that name, not to the file.
        packtest::WriteText(s / "fx/common/glow.shader", "// glow\nShader \"Fx/Glow\" {\n}\n");
        // Texture paths are relative to the material's own folder, so "glow.png" is the
        // neighbouring file. The colour has three numbers and loads with alpha 1.
        packtest::WriteText(s / "fx/common/glow.mat.json",
                            R"({"shader": "Fx/Glow", "floats": {"_Power": 2.5}, "colors": {"_Color": [1, 0.5, 0]},
                                "textures": {"_MainTex": "glow.png"}, "keywords": ["GLOW_ON"]})");
        packtest::WriteText(s / "ui/login/config.json", R"({"server": "127.0.0.1"})");
        // Mixed case on purpose: the packed name is expected to be "readme.txt".
        packtest::WriteText(s / "ui/login/Readme.TXT", "read me");
        packtest::WriteText(s / "ui/login/panel.prefab.json", kPrefab);
        packtest::WriteFile(s / "ui/login/icons.png", packtest::SmallPng());
        // Sprite "b" is 1 wide and 2 high with its pivot given as fractions of that size, so [0,
        // 1] becomes (0 * 1, 1 * 2) = (0, 2) once loaded.
        packtest::WriteText(s / "ui/login/icons.atlas.json",
                            R"({"texture": "icons.png", "sprites": [{"name": "a", "rect": [0, 0, 1, 1]},
                                {"name": "b", "rect": [1, 0, 1, 2], "pivot": [0, 1]}]})");
        packtest::WriteFile(s / "ui/login/click.wav", packtest::SmallWav());
        // Climbs two folders from ui/login to the source root and down into fx/common. That
        // crosses into another bundle, which the map permits because ui/login lists fx/common as a
        // dependency.
        packtest::WriteText(s / "ui/login/button.mat.json",
                            R"({"shader": "UI/Default", "textures": {"_MainTex": "../../fx/common/glow.png"}})");
        // Not a real font: the bytes only have to come back unchanged from GetData.
        packtest::WriteFile(s / "ui/login/font.ttf", {0, 1, 0, 0, 9, 9});
        packtest::WriteText(s / "ui/login/.hidden.txt", "never packed");
        packtest::WriteText(s / "ui/extra/note.lua", "return 1");
        // Names may be written with or without ".data", and both forms end up with it exactly
        // once. The dependencies form a chain, ui/extra to ui/login to fx/common, so direct and
        // full dependency lists differ.
        packtest::WriteText(s / "bundles.json", R"({"bundles": [
            {"name": "fx/common", "assets": ["fx/common"]},
            {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["fx/common"]},
            {"name": "ui/extra.data", "assets": ["ui/extra/note.lua"], "dependencies": ["ui/login"]}]})");
    }

    // With no map given, the build reads bundles.json from the source folder. The empty manifest
    // name makes it use the output folder's name, so "Android" gives "Android.data".
    kivpack::BuildResult Build() {
        return kivpack::BuildBundles({src_.path(), out_.path() / "Android", std::nullopt, ""});
    }

    // The name is joined as it stands, so callers must include the ".data" ending.
    fs::path Bundle(const std::string& name) const { return out_.path() / "Android" / name; }

    packtest::TempDir src_, out_;
};

TEST_F(BundleRoundTrip, ManifestListsBundlesDependenciesAndHashes) {
    const auto result = Build();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.manifestName, "Android.data");

    auto manifestBundle = AssetBundle::LoadFromFile(result.manifestFile.string());
    ASSERT_TRUE(manifestBundle);
    // The manifest is the bundle's only asset, found with no name rule beyond its own.
    ASSERT_EQ(manifestBundle->GetAllAssetNames(), std::vector<std::string>{"assetbundlemanifest"});
    auto manifest = manifestBundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(manifest);

    using V = std::vector<std::string>;
    // The list is sorted by name, not kept in map order, where ui/login comes before ui/extra.
    EXPECT_EQ(manifest->GetAllAssetBundles(), (V{"fx/common.data", "ui/extra.data", "ui/login.data"}));
    EXPECT_EQ(manifest->GetDirectDependencies("ui/extra.data"), V{"ui/login.data"});
    // ui/extra names only ui/login; fx/common is added by following ui/login's own dependency.
    EXPECT_EQ(manifest->GetAllDependencies("ui/extra.data"), (V{"fx/common.data", "ui/login.data"}));
    EXPECT_EQ(manifest->GetDirectDependencies("fx/common.data"), V{});
    // An unknown bundle gives an empty list, the same answer as a bundle without dependencies.
    EXPECT_EQ(manifest->GetAllDependencies("nope.data"), V{});
    // The hash is checked on both routes, through the manifest and through its text form: 128 bits
    // at 4 bits per hex digit make 32 characters.
    for (const auto& b : result.bundles) {
        EXPECT_EQ(manifest->GetAssetBundleHash(b.name), b.hash) << b.name;
        EXPECT_TRUE(b.hash.IsValid());
        EXPECT_EQ(b.hash.ToString().size(), 32u);
        EXPECT_EQ(engine::Hash128::Parse(b.hash.ToString()), b.hash);
    }
    EXPECT_FALSE(manifest->GetAssetBundleHash("ui/login").IsValid());  // exact names only
    // Without this, a build that gave every bundle one constant hash would pass the checks above.
    EXPECT_NE(result.bundles[0].hash, result.bundles[1].hash);
}

TEST_F(BundleRoundTrip, RebuildIsIdenticalAndAChangeMovesOnlyItsBundlesHash) {
    auto first = Build();
    ASSERT_TRUE(first.ok) << first.error;
    // Read before the second build, which writes to the same path.
    const auto loginBytes = packtest::ReadFile(Bundle("ui/login.data"));
    auto again = Build();
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(packtest::ReadFile(Bundle("ui/login.data")), loginBytes);

    // One character changes and the length stays the same, so the hash has to follow the content
    // and not just the size.
    packtest::WriteText(src_.path() / "ui/extra/note.lua", "return 2");
    auto changed = Build();
    ASSERT_TRUE(changed.ok);
    // Pairing by index relies on both builds listing the bundles in the same order; the map is not
    // touched in between.
    for (std::size_t i = 0; i < first.bundles.size(); ++i) {
        const bool isExtra = first.bundles[i].name == "ui/extra.data";
        // Checks both directions at once: the hash must differ for ui/extra and must be equal for
        // the others. No bundle depends on ui/extra, so this says nothing about the hash of a
        // dependent bundle.
        EXPECT_EQ(first.bundles[i].hash != changed.bundles[i].hash, isExtra) << first.bundles[i].name;
    }
}

TEST_F(BundleRoundTrip, AssetsLoadByNameWithTheirKinds) {
    ASSERT_TRUE(Build().ok);
    // fx/common is loaded too because the button material in ui/login takes its texture from
    // there.
    auto fx = AssetBundle::LoadFromFile(Bundle("fx/common.data").string());
    auto login = AssetBundle::LoadFromFile(Bundle("ui/login.data").string());
    ASSERT_TRUE(fx && login);
    EXPECT_EQ(login->bundleName(), "ui/login.data");

    const std::string root = "assets/gameassets/ui/login/";
    // Names are lower case, sorted and placed under the default asset root. The ".json" of a
    // two-part ending is dropped, so "button.mat.json" becomes "button.mat", while plain
    // "config.json" keeps its name. The dot file is absent.
    EXPECT_EQ(login->GetAllAssetNames(),
              (std::vector<std::string>{root + "button.mat", root + "click.wav", root + "config.json", root + "font.ttf",
                                        root + "icons.atlas", root + "icons.png", root + "panel.prefab",
                                        root + "readme.txt"}));
    struct Case {
        std::string name;
        const char* type;
    } kinds[] = {
        {root + "button.mat", "Engine.Material"},   {root + "click.wav", "Engine.AudioClip"},
        {root + "config.json", "Engine.TextAsset"}, {root + "font.ttf", "Engine.Font"},
        {root + "icons.atlas", "Engine.SpriteAtlas"}, {root + "icons.png", "Engine.Texture2D"},
        {root + "panel.prefab", "Engine.Prefab"},   {root + "readme.txt", "Engine.TextAsset"},
    };
    for (const auto& k : kinds) {
        auto asset = login->LoadAsset(k.name);
        ASSERT_TRUE(asset) << k.name;
        EXPECT_EQ(asset->GetType().FullName(), k.type) << k.name;
    }

    // Look-up rules: any case, without extension, by file name; a type narrows the choice.
    struct Lookup {
        const char* query;
        // Null accepts any kind. A base type also matches types derived from it: asking for
        // Texture finds the Texture2D. Without a type, "icons" fits two assets and gives the
        // atlas.
        const engine::TypeInfo* type;
        std::string expect;  // "" = none
    } lookups[] = {
        {"Assets/GameAssets/UI/Login/README.txt", nullptr, root + "readme.txt"},
        {"assets\\gameassets\\ui\\login\\panel", nullptr, root + "panel.prefab"},
        {"config.json", nullptr, root + "config.json"},
        {"icons", nullptr, root + "icons.atlas"},
        {"icons", &engine::Texture::StaticType(), root + "icons.png"},
        {"click", &engine::Texture::StaticType(), ""},
        {"assets/gameassets/ui/login/missing.png", nullptr, ""},
    };
    for (const auto& l : lookups) {
        auto asset = login->LoadAsset(l.query, l.type);
        if (l.expect.empty()) {
            EXPECT_FALSE(asset) << l.query;
        } else {
            // Compares the objects themselves, so it also shows that loading an asset again by
            // another spelling gives the same object and not a second copy.
            EXPECT_TRUE(asset && asset == login->LoadAsset(l.expect)) << l.query;
        }
    }

    auto text = login->LoadAsset<engine::TextAsset>(root + "readme.txt");
    EXPECT_EQ(text->GetText(), "read me");
    EXPECT_EQ(text->GetName(), "readme");
    EXPECT_EQ(login->LoadAsset<engine::Font>("font")->GetData(), (std::vector<std::uint8_t>{0, 1, 0, 0, 9, 9}));
    auto clip = login->LoadAsset<engine::AudioClip>("click");
    EXPECT_EQ(clip->GetChannels(), 2);
    EXPECT_EQ(clip->GetSamples(), 4);

    // A material takes its texture from the bundle it depends on.
    auto glowTex = fx->LoadAsset<engine::Texture2D>("glow");
    auto button = login->LoadAsset<engine::Material>("button");
    ASSERT_TRUE(button && glowTex);
    // The same object that fx/common hands out, not a copy packed into ui/login.
    EXPECT_TRUE(button->GetTexture("_MainTex") == glowTex);
    auto glow = fx->LoadAsset<engine::Material>("glow.mat");
    EXPECT_EQ(glow->shaderName(), "Fx/Glow");
    EXPECT_FLOAT_EQ(glow->GetFloat("_Power"), 2.5f);
    EXPECT_EQ(glow->GetColor("_Color"), (engine::Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(glow->IsKeywordEnabled("GLOW_ON"));
    auto shader = fx->LoadAsset<engine::Shader>("glow");
    ASSERT_TRUE(shader);
    // Loading the shader from a bundle is enough to make it findable by the name in its text.
    EXPECT_TRUE(shader == engine::Shader::Find("Fx/Glow"));

    auto atlas = login->LoadAsset<engine::SpriteAtlas>("icons");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2);
    auto b = atlas->GetSprite("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->rect(), (engine::Rect{1, 0, 1, 2}));
    EXPECT_EQ(b->pivot(), (engine::Vector2{0, 2}));
    EXPECT_TRUE(b->texture() == login->LoadAsset("icons.png"));
    // Sprites count as loadable assets of the bundle although GetAllAssetNames does not list them.
    EXPECT_EQ(login->LoadAllAssets(&engine::Sprite::StaticType()).size(), 2u);
    EXPECT_EQ(login->LoadAllAssets().size(), 10u);  // 8 assets and 2 sprites
}

TEST_F(BundleRoundTrip, DataAssetsAreMadeByTypeNameAndFindTheirSpritesInLoadedBundles) {
    // Must come before the decks are loaded, since the asset file gives its class only as text.
    engine::RegisterType<Deck>();
    const fs::path s = src_.path();
    // Cards are bare sprite names with no path or atlas. They are looked up when the deck loads,
    // which is why ui/login has to be in memory by then.
    packtest::WriteText(s / "ui/cards/deck.asset", R"({"type": "PackTest.Deck", "fields": {"cards": ["b", "nosuch", "a"], "back": "icons"}})");
    packtest::WriteText(s / "ui/cards/plain.asset", R"({"type": "Engine.DataAsset"})");
    packtest::WriteText(s / "ui/cards/unknown.asset", R"({"type": "No.Such.Deck"})");
    packtest::WriteText(s / "ui/cards/texture.asset", R"({"type": "Engine.Texture2D"})");
    packtest::WriteText(s / "ui/cards/bad.asset", R"({"type": "PackTest.Deck", "fields": {"bad": 1}})");
    // Replaces the map from SetUp. ui/extra is no longer listed, so its file is simply not packed.
    packtest::WriteText(s / "bundles.json", R"({"bundles": [{"name": "fx/common", "assets": ["fx/common"]},
        {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["fx/common"]},
        {"name": "ui/cards", "assets": ["ui/cards"], "dependencies": ["ui/login"]}]})");
    // The build succeeds even with unknown.asset, texture.asset and bad.asset in the folder:
    // whether a type exists, is a data asset and accepts its fields is settled only at load.
    const auto good = Build();
    ASSERT_TRUE(good.ok) << good.error;
    auto login = AssetBundle::LoadFromFile(Bundle("ui/login.data").string());
    auto cards = AssetBundle::LoadFromFile(Bundle("ui/cards.data").string());
    ASSERT_TRUE(login && cards);

    auto deck = cards->LoadAsset("deck").As<Deck>();
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->GetName(), "deck");
    ASSERT_EQ(deck->cards.size(), 3u);
    EXPECT_TRUE(deck->cards[0] == login->LoadAsset<engine::SpriteAtlas>("icons")->GetSprite("b")) << "from the other bundle";
    EXPECT_FALSE(deck->cards[1]) << "a name no atlas has";
    EXPECT_TRUE(deck->back == login->LoadAsset("icons.png"));
    EXPECT_TRUE(cards->LoadAsset("plain"));

    packtest::LogCapture log;
    // Pairs of asset name and expected error text: an unregistered type, a registered type that is
    // not a data asset, and a Deck whose ReadFields returns false. The last shows that the message
    // set there reaches the log.
    const char* failing[][2] = {{"unknown", "No.Such.Deck"}, {"texture", "Engine.Texture2D"}, {"bad", "a bad deck"}};
    for (const auto& f : failing) {
        EXPECT_FALSE(cards->LoadAsset(f[0])) << f[0];
        EXPECT_TRUE(log.ErrorContains(f[1])) << f[0];
    }

    // The packer takes only a JSON object that names a type.
    struct Bad {
        const char* text;
    } bad[] = {{"[1]"}, {R"({"fields": {}})"}, {R"({"type": "PackTest.Deck", "fields": []})"}};
    for (const auto& b : bad) {
        // Each round overwrites the same file. The rest of the folder has already built without
        // error, so a failure here comes from broken.asset alone.
        packtest::WriteText(s / "ui/cards/broken.asset", b.text);
        const auto built = Build();
        EXPECT_FALSE(built.ok) << b.text;
        EXPECT_NE(built.error.find("broken.asset"), std::string::npos) << built.error;
    }
}

TEST_F(BundleRoundTrip, PrefabInstantiatesThroughTheTypeRegistry) {
    ASSERT_TRUE(Build().ok);
    auto login = AssetBundle::LoadFromFile(Bundle("ui/login.data").string());
    auto prefab = login->LoadAsset<engine::Prefab>("panel");
    ASSERT_TRUE(prefab);

    // Capturing begins after the bundle and prefab are loaded, so the exact warning count below
    // covers instantiation only.
    packtest::LogCapture log;
    engine::SceneObject* root = prefab->Instantiate();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "Panel(Clone)");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->tag(), "UI");
    EXPECT_EQ(root->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90, 1e-3);
    auto* label = root->GetComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textAtAwake, "hello");  // fields are set before Awake

    // Both children exist, in the order of the JSON, even though the second one's component could
    // not be made.
    ASSERT_EQ(root->transform().childCount(), 2);
    engine::SceneObject& hidden = root->transform().GetChild(0)->sceneObject();
    EXPECT_EQ(hidden.GetName(), "Hidden");
    EXPECT_FALSE(hidden.activeSelf());
    EXPECT_EQ(hidden.transform().localScale(), (engine::Vector3{2, 2, 2}));
    EXPECT_EQ(hidden.GetComponent<Label>()->textAtAwake, "<not awake>");  // inactive: not woken
    // An unknown component type costs the object that component, not its existence.
    EXPECT_EQ(root->transform().GetChild(1)->sceneObject().GetName(), "Button");

    EXPECT_TRUE(log.ErrorContains("No.Such.Type"));
    EXPECT_TRUE(log.ErrorContains("field 'count'"));  // a throwing field is reported, the rest still set
    // Only the unknown field is a warning; the wrong value and the unknown type are logged as
    // errors.
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("nosuch"), std::string::npos);
    engine::Object::DestroyImmediate(root);
}

TEST_F(BundleRoundTrip, AsyncLoadsCompleteOnALaterFrame) {
    ASSERT_TRUE(Build().ok);
    auto create = AssetBundle::LoadFromFileAsync(Bundle("ui/login.data").string());
    EXPECT_FALSE(create->isDone());
    EXPECT_FALSE(create->assetBundle());
    // Nothing completes until the loop ticks, and one tick is enough. Without it the handle stays
    // unfinished and its bundle empty.
    engine::ServiceLoop::Tick();
    ASSERT_TRUE(create->isDone());
    EXPECT_EQ(create->progress(), 1.0f);
    auto login = create->assetBundle();
    ASSERT_TRUE(login);

    auto request = login->LoadAssetAsync("readme", &engine::TextAsset::StaticType());
    auto all = login->LoadAllAssetsAsync(&engine::Sprite::StaticType());
    auto missing = login->LoadAssetAsync("nope");
    bool called = false;
    // Attached before the tick that runs the request. The lambda holds called by reference, so the
    // variable has to outlive that tick.
    request->OnCompleted([&](engine::AsyncOperation&) { called = true; });
    EXPECT_FALSE(request->isDone());
    engine::ServiceLoop::Tick();
    EXPECT_TRUE(called);
    // The three requests were queued together and a single tick finishes them all.
    ASSERT_TRUE(request->isDone() && all->isDone() && missing->isDone());
    EXPECT_TRUE(request->asset() == login->LoadAsset("readme.txt"));
    EXPECT_EQ(all->allAssets().size(), 2u);
    // Finished does not mean found: a missing name still completes, with an empty asset.
    EXPECT_FALSE(missing->asset());

    // Unloaded before the request runs: it completes with none.
    auto late = login->LoadAssetAsync("config");
    // Has to stand between the request and the tick, or the request would find its bundle still
    // loaded.
    login->Unload(false);
    engine::ServiceLoop::Tick();
    EXPECT_TRUE(late->isDone());
    EXPECT_FALSE(late->asset());
}

TEST_F(BundleRoundTrip, UnloadKeepsOrDestroysLoadedAssets) {
    ASSERT_TRUE(Build().ok);
    const std::string path = Bundle("ui/login.data").string();

    auto login = AssetBundle::LoadFromFile(path);
    auto text = login->LoadAsset("readme");
    // The sprite is reached through its atlas and not loaded by name, yet it must follow the
    // bundle's unload rules just as the text does.
    auto sprite = login->LoadAsset<engine::SpriteAtlas>("icons")->GetSprite("a");
    login->Unload(false);
    // The bundle object outlives its unloading: it still knows its name but no longer lists
    // assets.
    EXPECT_TRUE(login->isUnloaded());
    EXPECT_EQ(login->bundleName(), "ui/login.data");
    EXPECT_TRUE(login->GetAllAssetNames().empty());
    EXPECT_TRUE(text && sprite);  // still alive and usable
    EXPECT_EQ(text.As<engine::TextAsset>()->GetText(), "read me");
    {
        // The inner block limits the capture to this one refused load.
        packtest::LogCapture log;
        EXPECT_FALSE(login->LoadAsset("readme"));
        EXPECT_TRUE(log.ErrorContains("unloaded"));
    }
    login->Unload(false);  // already unloaded: nothing more happens
    EXPECT_TRUE(text);

    // The same file may be loaded again because the first bundle gave up its claim when it was
    // unloaded, even though login still refers to it.
    auto reloaded = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(reloaded);
    auto text2 = reloaded->LoadAsset("readme");
    EXPECT_TRUE(text2 && !(text2 == text));  // a fresh copy
    auto atlas = reloaded->LoadAsset<engine::SpriteAtlas>("icons");
    auto sprite2 = atlas->GetSprite("a");
    // The references are still held here, yet they all turn empty: a Ref reports whether its
    // object is alive and does not keep it alive against Unload(true).
    reloaded->Unload(true);
    EXPECT_FALSE(text2);
    EXPECT_FALSE(atlas);
    EXPECT_FALSE(sprite2);
    EXPECT_TRUE(text);  // the first copy is not the second bundle's

    // The first bundle still answers for what it kept: a late Unload(true) destroys it.
    login->Unload(true);
    EXPECT_FALSE(text);
    EXPECT_FALSE(sprite);
}

TEST_F(BundleRoundTrip, ABundleLoadsOnceAtATime) {
    ASSERT_TRUE(Build().ok);
    const std::string path = Bundle("ui/extra.data").string();
    auto first = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(first);
    {
        packtest::LogCapture log;
        EXPECT_FALSE(AssetBundle::LoadFromFile(path));
        EXPECT_FALSE(AssetBundle::LoadFromMemory(packtest::ReadFile(path)));  // same bundle, other source
        EXPECT_EQ(log.errors.size(), 2u);
        EXPECT_TRUE(log.ErrorContains("already loaded"));
    }
    // The two refused loads leave no half-loaded bundle behind in the list.
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    // Frees the bundle's name, without which the load from memory below would be refused like the
    // earlier one.
    first->Unload(false);
    auto fromMemory = AssetBundle::LoadFromMemory(packtest::ReadFile(path));
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->LoadAsset<engine::TextAsset>("note.lua")->GetText(), "return 1");

    // Destroying a bundle object unloads it.
    engine::Object::Destroy(fromMemory.Get());
    // The reference is empty straight after Destroy, with no tick in between.
    EXPECT_FALSE(fromMemory);
    // Succeeds only because the destroyed bundle no longer holds its name; otherwise this would be
    // refused as already loaded.
    EXPECT_TRUE(AssetBundle::LoadFromFile(path));
}

}  // namespace
