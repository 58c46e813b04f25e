// The sprite layer of the rich-text element over an emoji atlas packed into a bundle: name
// resolution, placement, the sprite mesh, the first tag's animation, the empty-box report and the
// atlas load's life.
#include <string>
#include <vector>

#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasRenderer.h"
#include "ui/widgets/UIGraphicText.h"
#include "ui/widgets/UIGraphicTextSprites.h"
#include "ui/widgets/WidgetContent.h"

namespace {

using Kiv::UIGraphicText;
using Kiv::UIGraphicTextSprites;

// Follows inline sprites from quad tags in a text to the mesh drawn by a child layer. Tag writes
// the markup, PackAtlas supplies the sprites and Make assembles a text with its sprite layer,
// after which pumping loads the atlas and the text resolves its tags, places their boxes and
// builds the mesh. Boxes without a sprite are reported through a listener that the fixture records
// in reports. Most tests therefore compare the list of placed sprites, the mesh and the latest
// report with one another.
constexpr const char* kAtlasPath = "ui/emoji/emoji.asset";

// Writes one 20-unit quad tag. Names separated by # become the frames of its animation, and des is
// the value a click on the sprite answers with.
std::string Tag(const std::string& names, const std::string& des = "0") {
    return "<quad name=" + names + " size=20 width=1 des=" + des + " />";
}

class InlineSpriteTest : public widgettest::ContentTest {
protected:
    // Three 16 x 16 sprites side by side on a 64 x 32 texture.
    void PackAtlas() {
        // Only smile spells out its pivot and rect; the other two entries leave them out and still
        // have to load. cry sits in the upper half of the texture, so a mix-up of rows shows in
        // its UVs.
        Pack({{"ui/emoji/emoji.png", Png(64, 32)},
              {"ui/emoji/emoji.atlas.json", R"({"texture": "emoji.png", "sprites": [
                   {"name": "smile", "rect": [0, 0, 16, 16]}, {"name": "wink", "rect": [16, 0, 16, 16]},
                   {"name": "cry", "rect": [32, 16, 16, 16]}]})"},
              {"ui/emoji/emoji.asset", R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [
                   {"ID": 1, "name": "smile", "pivot": [0.5, 0.5], "rect": [0, 0, 16, 16], "sprite": "smile"},
                   {"ID": 2, "name": "wink", "sprite": "wink"}, {"ID": 3, "name": "cry", "sprite": "cry"}]}})"}},
             {kAtlasPath});
    }
    // A rich text 400 x 100 (local (0, 0) its upper left) with a sprite layer on a child.
    UIGraphicText* Make(const std::string& text, const std::string& atlasPath = kAtlasPath) {
        engine::RectTransform* rt = Rect("chat", {400, 100});
        rt->SetPivot({0, 1});
        // Kept inactive while it is put together, because enabling starts the atlas load. The
        // font, text, child layer, atlas path and listener are all in place by the time it is
        // switched on.
        rt->sceneObject().SetActive(false);
        auto* t = rt->sceneObject().AddComponent<UIGraphicText>();
        t->SetFont(engine::Text::BuiltinFont());
        t->SetFontSize(10);
        t->SetText(text);
        engine::RectTransform* child = Rect("sprites", {400, 100}, rt);
        child->SetPivot({0, 1});
        child->sceneObject().AddComponent<UIGraphicTextSprites>()->EmojiSpriteAssetPath = atlasPath;
        // Every report is appended, including those sent during setup, so tests read the last one,
        // compare sizes or clear the list first.
        t->AddDrawSpriteListener([this](const auto& centres, const auto& sizes) {
            reports.push_back({centres, sizes});
        });
        rt->sceneObject().SetActive(true);
        return t;
    }
    // The two arrays run in parallel: centres[i] and sizes[i] describe the same box.
    struct Report {
        std::vector<engine::Vector2> centres, sizes;
    };
    std::vector<Report> reports;
};

TEST_F(InlineSpriteTest, NamePartsResolveByContainment) {
    PackAtlas();
    UIGraphicText* t = Make(Tag("mil#ink##zzz"));
    Pump();
    ASSERT_NE(t->spriteGraphic()->spriteAsset(), nullptr);
    const auto& frames = t->animSpriteTag().at(0);
    struct Case {
        std::string name;
        bool empty;
    };
    // mil is found in smile and ink in wink. The empty part between the two # signs is contained
    // in every name, so the first entry of the atlas list wins. zzz matches nothing, keeps its own
    // name and is marked empty.
    const Case expected[] = {{"smile", false}, {"wink", false}, {"smile", false} /* the empty part */, {"zzz", true}};
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].name, expected[i].name) << i;
        EXPECT_EQ(frames[i].isEmptySprite, expected[i].empty) << i;
    }
}

TEST_F(InlineSpriteTest, EmptyMiddleTagIsLeftOutOfTheMeshAndReported) {
    PackAtlas();
    UIGraphicText* t = Make(Tag("smile") + Tag("nothing") + Tag("cry"));
    Pump();
    const engine::Mesh* mesh = t->spriteMesh();
    ASSERT_NE(mesh, nullptr);
    // Two of the three tags have a sprite, at four vertices each.
    ASSERT_EQ(mesh->vertexCount(), 8);
    // Corners 0 and 1 are the ends of the diagonal that both triangles of a quad share. The second
    // quad starts at 4, so the skipped tag leaves no gap in the indices.
    EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 1, 0, 3, 4, 5, 6, 5, 4, 7}));
    // The third tag's sprite: x 32..48 of 64, y 16..32 of 32.
    const engine::Vector4 uv[4] = {{0.5f, 0.5f, 0, 0}, {0.75f, 1, 0, 0}, {0.75f, 0.5f, 0, 0}, {0.5f, 1, 0, 0}};
    // Vertices 4 to 7 belong to the third tag. The corners run lower left, upper right, lower
    // right, upper left, with u from 32 / 64 to 48 / 64 and v from 16 / 32 to 32 / 32.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(mesh->uv0[static_cast<std::size_t>(4 + k)].x, uv[k].x) << k;
        EXPECT_FLOAT_EQ(mesh->uv0[static_cast<std::size_t>(4 + k)].y, uv[k].y) << k;
    }
    auto* renderer = t->spriteGraphic()->canvasRenderer();
    EXPECT_EQ(renderer->vertexCount(), 8) << "handed to the child's renderer";
    ASSERT_NE(renderer->GetTexture(), nullptr);
    EXPECT_EQ(renderer->GetTexture()->GetName(), "emoji") << "the atlas texture";
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports.back().centres.size(), 1u);
    // The empty tag is missing from the mesh but keeps its place in listSprite, so index 1 is the
    // middle box. Its centre lies half of the 20-unit size from vertex 0, the lower left corner.
    const auto& second = (*t->listSprite())[1].vertices;
    kivtest::ExpectVec(reports.back().centres[0], {second[0].x + 10, second[0].y + 10}, "centre of the second box");
    kivtest::ExpectVec(reports.back().sizes[0], {20, 20}, "size of the second box");
}

TEST_F(InlineSpriteTest, PlacementFromTheProcessedVertices) {
    UIGraphicText* t = Make(Tag("a") + Tag("b", "go"), "");
    // Tag 0 is at index 0 (corner at vertex 3); tag 1 at index 43, beyond these vertices.
    std::vector<engine::UIVertex> verts(8);
    verts[3].position = {10, -30, 0};
    // Drops anything reported while the text was being set up, so the single report expected below
    // comes from callOnDrawSprite.
    reports.clear();
    // Placement has to come first, since callOnDrawSprite reports the boxes worked out here. With
    // its lower left corner at (10, -30) and a size of 20, the box reaches (30, -10) and has its
    // centre at (20, -20).
    t->CalcQuadTag(verts);
    t->callOnDrawSprite();
    ASSERT_EQ(t->listSprite()->size(), 1u) << "a tag beyond the laid-out text is not placed";
    const auto& v = (*t->listSprite())[0].vertices;
    const engine::Vector2 expected[4] = {{10, -30}, {30, -10}, {30, -30}, {10, -10}};
    for (int k = 0; k < 4; ++k) kivtest::ExpectVec({v[k].x, v[k].y}, expected[k], "corner " + std::to_string(k));
    EXPECT_FALSE((*t->listSprite())[0].uv) << "no atlas: vertices only";
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].centres.size(), 1u);
    kivtest::ExpectVec(reports[0].centres[0], {20, -20}, "centre");
    kivtest::ExpectVec(reports[0].sizes[0], {20, 20}, "size");
}

TEST_F(InlineSpriteTest, OnlyTheFirstTagAnimates) {
    PackAtlas();
    UIGraphicText* t = Make(Tag("smile#wink#cry") + Tag("wink#cry"));
    Pump();
    // Reads the list afresh on each call, so the same lambda follows the animation from frame to
    // frame.
    auto shown = [&](std::size_t i) {
        const auto& s = (*t->listSprite())[i].sprite;
        return s ? s->GetName() : std::string("-");
    };
    ASSERT_EQ(shown(0), "smile");
    std::vector<std::string> first, second;
    const std::size_t before = reports.size();
    for (int i = 0; i < 4; ++i) {
        // One frame is one animation interval, so each pass moves the first tag on by one sprite.
        Frame(0.2);
        first.push_back(shown(0));
        second.push_back(shown(1));
    }
    // The animation starts from smile, so the first recorded step is wink, and after cry it wraps
    // round to smile.
    EXPECT_EQ(first, (std::vector<std::string>{"wink", "cry", "smile", "wink"}));
    EXPECT_EQ(second, (std::vector<std::string>(4, "wink")));
    EXPECT_EQ(reports.size(), before + 4) << "one report per interval, with empty arrays";
    EXPECT_TRUE(reports.back().centres.empty());
    Frame(0.1);
    EXPECT_EQ(reports.size(), before + 4) << "not before the interval";

    // A frame whose name resolved nothing draws nothing while it is shown.
    t->SetText(Tag("smile#zzz"));
    Pump(1);
    std::vector<int> drawn;
    for (int i = 0; i < 3; ++i) {
        Frame(0.2);
        // Four vertices alone do not prove that a sprite is drawn, because the placeholder quad
        // also has four, all at (-1, -1). The x check tells the two apart.
        drawn.push_back(t->spriteMesh()->vertexCount() == 4 && t->spriteMesh()->vertices[0].x >= 0 ? 1 : 0);
    }
    // smile is showing before the loop, so the first step lands on the unresolved zzz, the second
    // returns to smile and the third is zzz again.
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 0}));
}

TEST_F(InlineSpriteTest, ShrinkingToNoSpriteKeepsThePlaceholderOrMakesANewMesh) {
    PackAtlas();
    UIGraphicText* one = Make(Tag("smile"));
    Pump();
    ASSERT_EQ(one->spriteMesh()->vertexCount(), 4);
    one->SetText("plain");
    Pump(1);
    ASSERT_EQ(one->spriteMesh()->vertexCount(), 4);
    // All four corners fall on one point, so the quad that stays behind has no area and nothing is
    // visible.
    for (const auto& v : one->spriteMesh()->vertices) kivtest::ExpectVec({v.x, v.y}, {-1, -1}, "placeholder corner");

    // The first text is removed at once, so the second is built and pumped without it.
    engine::Object::DestroyImmediate(&one->sceneObject());
    UIGraphicText* two = Make(Tag("smile") + Tag("wink"));
    Pump();
    ASSERT_EQ(two->spriteMesh()->vertexCount(), 8);
    const engine::Mesh* before = two->spriteMesh();
    two->SetText("plain");
    Pump(1);
    EXPECT_NE(two->spriteMesh(), before) << "a new mesh";
    // Going from two sprites to none gives an empty mesh, unlike the single sprite above, whose
    // four vertices stay as a placeholder.
    EXPECT_EQ(two->spriteMesh()->vertexCount(), 0);
    EXPECT_EQ(two->spriteGraphic()->canvasRenderer()->vertexCount(), 0);
}

TEST_F(InlineSpriteTest, WithoutAnAtlasEveryPlacedBoxIsReportedOnWhite) {
    UIGraphicText* t = Make(Tag("smile") + " and " + Tag("wink"), "");
    Pump(1);
    ASSERT_FALSE(reports.empty());
    // With no atlas neither name can resolve, so both boxes are placed and handed to the listener
    // instead of being drawn.
    EXPECT_EQ(reports.back().centres.size(), 2u);
    EXPECT_EQ(t->spriteGraphic()->mainTexture(), engine::Graphic::whiteTexture());
    EXPECT_EQ(t->spriteMesh()->vertexCount(), 0) << "nothing drawn";
}

TEST_F(InlineSpriteTest, DisablingWhileTheAtlasLoadsDropsTheLoad) {
    PackAtlas();
    UIGraphicText* t = Make(Tag("smile"));
    UIGraphicTextSprites* layer = t->spriteGraphic();
    // Loading begins when the object is enabled in Make, and nothing has been pumped yet, so the
    // load is certain to be in progress here.
    ASSERT_TRUE(layer->isLoading());
    layer->sceneObject().SetActive(false);
    EXPECT_FALSE(layer->isLoading());
    // Lets the abandoned fetch run to its end, so the checks below cover a completion that arrives
    // after the layer was disabled.
    Pump();
    EXPECT_EQ(layer->spriteAsset(), nullptr) << "the later completion changes nothing";
    EXPECT_TRUE(t->listTagInfor()[0].isEmptySprite);
    // Enabled again it loads and the text resolves its tags.
    layer->sceneObject().SetActive(true);
    Pump();
    ASSERT_NE(layer->spriteAsset(), nullptr);
    EXPECT_FALSE(t->listTagInfor()[0].isEmptySprite);
}

TEST_F(InlineSpriteTest, FailedAtlasLoadsAreLogged) {
    // This asset loads without trouble but is a plain sprite list and not an emoji atlas, so it
    // reaches the type check instead of the failed-load path.
    Pack({{"ui/notatlas/notatlas.asset", R"({"type": "Framework.UISpriteAsset"})"}}, {"ui/notatlas/notatlas.asset"});
    PackAtlas();
    struct Case {
        std::string path;
        // Decides whether the parent gets a rich text; without one the atlas loads but there is no
        // text to hand it to.
        bool underText;
        std::string line;
    };
    const Case cases[] = {
        {"ui/missing/missing.asset", true, "!res.IsSuccess, res.ResPath:ui/missing/missing.asset"},
        {"ui/notatlas/notatlas.asset", true, "null == asset, res.ResPath:ui/notatlas/notatlas.asset"},
        {kAtlasPath, false, "null == graphicText, res.ResPath:ui/emoji/emoji.asset"},
    };
    for (const Case& c : cases) {
        engine::RectTransform* parent = Rect("holder", {10, 10});
        if (c.underText) parent->sceneObject().AddComponent<UIGraphicText>();
        engine::RectTransform* child = Rect("sprites", {10, 10}, parent);
        // The path has to be set before the layer is enabled, because enabling starts the load.
        child->sceneObject().SetActive(false);
        auto* layer = child->sceneObject().AddComponent<UIGraphicTextSprites>();
        layer->EmojiSpriteAssetPath = c.path;
        child->sceneObject().SetActive(true);
        Pump(20);  // a failed fetch is tried again before it counts
        EXPECT_EQ(log->Errors(c.line), 1) << c.path;
        EXPECT_EQ(layer->spriteAsset() != nullptr, !c.underText) << "a text-less parent keeps the atlas";
    }
}

TEST_F(InlineSpriteTest, LinkBeatsButtonAndButtonsAnswerWithTheirValue) {
    PackAtlas();
    // The first sprite lies inside the link and the second outside it. A click on the first
    // answers with the link's h and not its own inner, while the second has no link over it and
    // answers outer.
    UIGraphicText* t = Make("<a href=h>x" + Tag("smile", "inner") + "</a> " + Tag("wink", "outer"));
    std::vector<std::string> clicks;
    t->AddClickListener([&](const std::string& v) { clicks.push_back(v); });
    Pump();
    const auto& tags = t->listTagInfor();
    ASSERT_EQ(tags.size(), 2u);
    // The centre of each tag's laid-out box is used as the click position, so the test does not
    // depend on font metrics.
    for (const auto& tag : tags) t->DispatchClick(tag.boxe.center());
    EXPECT_EQ(clicks, (std::vector<std::string>{"h", "outer"}));
}

TEST_F(InlineSpriteTest, MalformedListFilesAreRejected) {
    // A lookup that finds no object for any name, so every sprite a row refers to is missing.
    auto none = [](std::string_view, const engine::TypeInfo&) { return engine::Ref<engine::Object>(); };
    // A value of the wrong kind or a list entry without its name rejects the whole file. A sprite
    // name that cannot be found does not, and neither does a null entry.
    struct Case {
        std::string json;
        bool loads;
    };
    const Case cases[] = {
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": 3}})", false},
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [{"ID": 1}]}})", false},
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [{"ID": "one", "name": "a"}]}})", false},
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [{"name": "a", "pivot": "middle"}]}})", false},
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [{"name": "a", "rect": [1, 2]}]}})", false},
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [{"name": "a", "sprite": 5}]}})", false},
        {R"({"type": "Framework.UISpriteAsset", "fields": {"sprites": {"a": 1}}})", false},
        {R"({"type": "Framework.UISpriteAsset", "fields": {"sprites": [1]}})", false},
        {R"({"type": "Kiv.EmojiSpriteAsset", "fields": {"listSpriteInfor": [{"name": "a", "sprite": "gone"}]}})", true},
        {R"({"type": "Framework.UISpriteAsset", "fields": {"sprites": ["gone", null]}})", true},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto asset = engine::DataAsset::FromJson("list", c.json, none, error);
        EXPECT_EQ(asset != nullptr, c.loads) << c.json;
        // The error text must be filled in exactly when no asset comes back, so callers can rely
        // on either one.
        EXPECT_EQ(error.empty(), c.loads) << c.json << ": " << error;
    }
    // One line from each of the two rows that load; the null entry beside the second gone adds
    // none.
    EXPECT_EQ(log->Errors("no atlas has the sprite 'gone'"), 2) << "a sprite no atlas has is logged and left out";
}

}  // namespace
