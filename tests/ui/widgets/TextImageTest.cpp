// Text images over the shared image-text list, packed into a bundle as a data asset: sprites by
// name, requests overtaken by later ones or by other changes, and scene sprites kept.
#include <string>

#include "engine/Image.h"
#include "ui/widgets/UISpriteAsset.h"
#include "ui/widgets/WidgetContent.h"

namespace {

using Kiv::TextImage;

class TextImageTest : public widgettest::ContentTest {
protected:
    // The list's third entry names a sprite no atlas has: a missing entry.
    void PackList() {
        Pack({{"ui/allimagetext/icons.png", Png(32, 16)},
              {"ui/allimagetext/icons.atlas.json", R"({"texture": "icons.png", "sprites": [
                   {"name": "gold", "rect": [0, 0, 16, 16]}, {"name": "gem", "rect": [16, 0, 16, 16]}]})"},
              {"ui/allimagetext/imagetext.asset",
               R"({"type": "Framework.UISpriteAsset", "fields": {"sprites": ["gold", null, "gem"]}})"}},
             {TextImage::spriteAssetPath});
    }
    // An image under the canvas, enabled unless `active` is false.
    TextImage* Make(bool active = true) {
        engine::RectTransform* rt = Rect("icon", {16, 16});
        rt->sceneObject().SetActive(active);
        return rt->sceneObject().AddComponent<TextImage>();
    }
    static std::string Shown(const TextImage* image) { return image->sprite() ? image->sprite()->GetName() : "-"; }
};

TEST_F(TextImageTest, TheListIsADataAssetWithMissingEntries) {
    PackList();
    std::shared_ptr<Framework::Resource> res;
    auto tag = 0;
    Framework::ResourceCache::Instance().GetResource(
        TextImage::spriteAssetPath, Framework::ResourceCache::CompleteHandler(&tag, [&](std::shared_ptr<Framework::Resource> r) { res = r; }));
    Pump();
    ASSERT_TRUE(res && res->IsSuccess());
    auto* list = dynamic_cast<Framework::UISpriteAsset*>(res->GetMainAsset().Get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->sprites.size(), 3u);
    EXPECT_EQ(list->Get("gem")->GetName(), "gem");
    EXPECT_EQ(log->Errors("SpriteAsset中有Sprite丢失，当前查找目标gem，丢失序号1，图片总数3"), 1);
}

TEST_F(TextImageTest, TheLastNameWins) {
    PackList();
    TextImage* image = Make();
    image->SetSprite("gold");
    image->SetSprite("gem");  // before the list arrives: the first request's handler goes
    EXPECT_TRUE(image->isLoading());
    TextImage* cleared = Make();
    cleared->SetSprite("gold");
    cleared->Clear();  // drops the load under way
    EXPECT_FALSE(cleared->isLoading());
    Pump();
    EXPECT_EQ(Shown(cleared), "-");
    EXPECT_EQ(Shown(image), "gem");
    EXPECT_FALSE(image->isLoading());
    // Once loaded the answer is at once.
    image->SetSprite("gold");
    EXPECT_EQ(Shown(image), "gold");
    EXPECT_EQ(image->spriteName(), "gold");
}

TEST_F(TextImageTest, NamesThatShowNothing) {
    PackList();
    TextImage* image = Make();
    image->SetSprite("gold");
    Pump();
    struct Case {
        std::string name;
        int pathLines;  // "丢图的节点路径为： Canvas/icon"
    };
    const Case cases[] = {{"", 0}, {"silver", 1}};
    for (const Case& c : cases) {
        image->SetSprite("gold");
        ASSERT_EQ(Shown(image), "gold");
        log->Clear();
        image->SetSprite(c.name);
        EXPECT_EQ(Shown(image), "-") << c.name;
        EXPECT_EQ(log->Errors("丢图的节点路径为： Canvas/icon"), c.pathLines) << c.name;
    }
}

TEST_F(TextImageTest, AChangeMadeWhileLoadingStays) {
    PackList();
    TextImage* image = Make();
    image->SetSprite("gold");
    auto other = engine::AssetStore::Add(engine::Sprite::Create("other", engine::Ref<engine::Texture2D>(engine::Graphic::whiteTexture()), {0, 0, 1, 1}));
    image->engine::Image::SetSprite(other.Get());
    Pump();
    EXPECT_EQ(Shown(image), "other");
}

TEST_F(TextImageTest, TheFirstEnableKeepsTheScenesSprite) {
    PackList();
    auto scene = engine::AssetStore::Add(engine::Sprite::Create("scene", engine::Ref<engine::Texture2D>(engine::Graphic::whiteTexture()), {0, 0, 1, 1}));
    TextImage* image = Make(false);
    image->engine::Image::SetSprite(scene.Get());
    ASSERT_TRUE(image->SetField("_spriteName", "gem"));
    image->sceneObject().SetActive(true);
    EXPECT_FALSE(image->isLoading());
    Pump();
    EXPECT_EQ(Shown(image), "scene");

    // Before its first enable a name waits; the enable then loads it.
    TextImage* later = Make(false);
    later->SetSprite("gem");
    EXPECT_FALSE(later->isLoading());
    later->sceneObject().SetActive(true);
    Pump();
    EXPECT_EQ(Shown(later), "gem");

}

}  // namespace
