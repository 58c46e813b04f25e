// Sprite lists searched by name and the frame animation of an image element.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/UiTestSupport.h"
#include "ui/widgets/UISpriteAsset.h"

namespace {

using Framework::UISpriteAnimation;
using Framework::UISpriteAsset;

// Covers looking a sprite up in a list by name and playing a list of sprites on an image.
// MakeSprite hands its sprites to the asset store, so a test can destroy one behind a list's back
// or have a scene field find it by name. Shown drives the animation and records what the image
// displays after each step.
class SpriteListTest : public kivtest::UiTest {
protected:
    engine::Sprite* MakeSprite(const std::string& name) {
        auto s = std::make_unique<engine::Sprite>();
        s->SetName(name);
        return engine::AssetStore::Add(std::move(s)).Get();
    }
    std::vector<engine::Ref<engine::Sprite>> Frames6() {
        std::vector<engine::Ref<engine::Sprite>> out;
        for (int i = 0; i < 6; ++i) out.emplace_back(MakeSprite("f" + std::to_string(i)));
        return out;
    }
    // The sprite names the image shows after each of `n` frames of 0.21 s at 5 frames a second.
    std::vector<std::string> Shown(engine::Image* image, int n) {
        // A sprite lasts 0.2 s, so each step of 0.21 s crosses one boundary. Even if the surplus
        // carried over, seven steps would add up to 0.07 s, too little to skip a sprite.
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            Frame(0.21);
            out.push_back(image->sprite() != nullptr ? image->sprite()->GetName() : "-");
        }
        return out;
    }
};

TEST_F(SpriteListTest, GetFindsTheSpritesOwnNameAndLogsMisses) {
    UISpriteAsset asset;
    engine::Sprite* gone = MakeSprite("gone");
    asset.Set("a", MakeSprite("a"));
    asset.Set("b", gone);
    asset.Set("c", MakeSprite("c"));
    asset.Set("alias", MakeSprite("d"));
    // Destroyed only after Set, so the list keeps its entry with no sprite behind it. It stands
    // before "c", and the search has to pass it to get there.
    engine::AssetStore::Destroy(gone);
    EXPECT_EQ(asset.Get("c")->GetName(), "c");
    // The message carries the name looked for, the dead entry's index counted from 0 and the
    // list's length.
    EXPECT_EQ(log->Count(engine::LogType::Error, "SpriteAsset中有Sprite丢失，当前查找目标c，丢失序号1，图片总数4"), 1);
    EXPECT_EQ(asset.Get("alias"), nullptr) << "the name given to Set is not stored";
    EXPECT_EQ(log->Count(engine::LogType::Error, "SpriteAsset中找不到目标Sprite，目标name为：alias。"), 1);
    asset.Clear();
    EXPECT_TRUE(asset.sprites.empty());
}

TEST_F(SpriteListTest, FramesFlipAtTheFrameRate) {
    auto* image = Add<engine::Image>(Rect("icon", {10, 10}));
    auto* anim = UISpriteAnimation::Get(&image->sceneObject());
    EXPECT_EQ(UISpriteAnimation::Get(&image->sceneObject()), anim) << "one per object";
    anim->spriteList = Frames6();
    EXPECT_EQ(Shown(image, 7), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "f5", "f0"})) << "auto-play, looping";

    anim->isLoop = false;
    anim->Play(2, 4);
    EXPECT_EQ(Shown(image, 5), (std::vector<std::string>{"f2", "f3", "f4", "f4", "f4"})) << "a range, then it stops";
    EXPECT_FALSE(anim->isPlaying());

    // A range given backwards is turned round, so the lower end becomes the start.
    anim->Play(4, 2);
    EXPECT_EQ(anim->startIndex, 2);

    // An emptied list shows nothing new; no frame rate, nothing advances.
    anim->isLoop = true;
    anim->Play();
    anim->spriteList.clear();
    // The image keeps f4 from the earlier range: an empty list neither clears it nor fails.
    EXPECT_EQ(Shown(image, 2), (std::vector<std::string>{"f4", "f4"}));
    anim->spriteList = Frames6();
    anim->fps = 0;
    anim->Play(0, 5);
    // With a rate of 0 not even the range's first sprite, f0, is put on the image.
    EXPECT_EQ(Shown(image, 2), (std::vector<std::string>{"f4", "f4"}));
}

TEST_F(SpriteListTest, ASceneSetsTheAnimation) {
    auto frames = Frames6();
    auto* image = Add<engine::Image>(Rect("icon", {10, 10}));
    // Held inactive while the fields are set, so playing starts with all of them in place, as with
    // a loaded scene.
    image->sceneObject().SetActive(false);
    auto* anim = image->sceneObject().AddComponent<UISpriteAnimation>();
    // The unknown name keeps its slot as an empty entry, so "f5" stays at index 2.
    EXPECT_TRUE(anim->SetField("spriteList", nlohmann::json::array({"f3", "nope", "f5"})));
    EXPECT_TRUE(anim->SetField("isLoop", false));
    EXPECT_TRUE(anim->SetField("startIndex", 1));
    EXPECT_FALSE(anim->SetField("fps", "fast")) << "a value of the wrong kind";
    image->sceneObject().SetActive(true);
    // The start index is 1, the empty slot, then comes f5; without looping it stays there.
    EXPECT_EQ(Shown(image, 3), (std::vector<std::string>{"-", "f5", "f5"})) << "from the range's first frame; a missing one shows no sprite";
    EXPECT_FALSE(anim->isPlaying());
}

}  // namespace
