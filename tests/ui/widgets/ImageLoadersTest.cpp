// The image loaders over icon bundles written by the packer's library (fetched through a web
// layer the test drives), pictures from a real HTTP server on 127.0.0.1, and a sprite list packed
// as a data asset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/SceneObject.h"
#include "resources/DynImageCache.h"
#include "resources/IconTestSupport.h"
#include "resources/WWWImageCache.h"
#include "ui/widgets/DynamicGraphic.h"
#include "ui/widgets/ImageLoaders.h"
#include "ui/widgets/WidgetContent.h"

#include "ui/widgets/PictureServer.h"  // last: see there

// The test server's library is built without ThreadSanitizer, which then reports its worker
// threads' shared buffers; none of that is the client's code.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using namespace std::chrono_literals;
using Framework::DynImageCache;
using Framework::ImageBigBG;
using Framework::ImageDynIcon;
using Framework::ImageWWW;
using Framework::ResourceCache;
using Framework::WWWImageCache;
using engine::TextureWrapMode;

// Exercises three ways of filling an Image: bundled icons through DynImageCache, web pictures
// through WWWImageCache, and sprite lists played frame by frame. Loads complete only as the test
// runs frames, so the tests check state both before and after pumping, and reference counts show
// who still holds a resource. Each fixture builds on a base that provides the frame loop and the
// log; the icon fixture also empties the shared cache when a test ends.
engine::Image* NewImage(const std::string& name, bool active = true) {
    engine::SceneObject* go = engine::SceneObject::Create(name);
    go->SetActive(active);
    return go->AddComponent<engine::Image>();
}

class IconLoaders : public restest::IconBundleTest {
protected:
    // The cache is a singleton that outlives the test, so an icon left in it would let a later
    // test skip its fetch and upset the request counts.
    void TearDown() override {
        DynImageCache::Instance().ReleaseAllUnused();
        DynImageCache::Instance().ResetForTesting();
        IconBundleTest::TearDown();
    }
    // Returns a callback that logs the tag and size, so Rec("a") on a 16 by 8 icon adds "a:16x8".
    // It holds the fixture's pointer and must not be called after the test ends.
    Framework::IconImageLoader::SizeCallback Rec(const std::string& tag) {
        return [this, tag](float w, float h) { calls.push_back(tag + ":" + std::to_string(int(w)) + "x" + std::to_string(int(h))); };
    }
    std::vector<std::string> calls;
};

TEST_F(IconLoaders, ARequestWaitsForTheFirstEnableAndAShownPathIsANoOp) {
    // Serve returns the address the fake web layer counts requests under, which is how the test
    // tells a fetch from a cache hit.
    const std::string urlA = Serve("icons/a", 16, 8);
    Serve("icons/b", 32, 4);
    engine::Image* image = NewImage("icon", false);
    auto* loader = ImageDynIcon::Get(&image->sceneObject());
    loader->SetImage("icons/a", Rec("a"));
    Pump();
    EXPECT_EQ(web->Count(urlA), 0) << "not enabled yet";
    image->sceneObject().SetActive(true);
    Pump();
    // The request made while inactive was kept, and enabling the object sent it with its original
    // callback.
    EXPECT_EQ(calls, std::vector<std::string>{"a:16x8"});
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_TRUE(image->enabled());

    // The same path changes nothing and never calls the new callback.
    loader->SetImage("icons/a", Rec("again"));
    loader->SetImage("", Rec("empty"));
    Pump();
    EXPECT_EQ(calls, std::vector<std::string>{"a:16x8"});

    // A disabled component that was enabled before loads at once.
    loader->SetEnabled(false);
    loader->SetImage("icons/b", Rec("b"));
    Pump();
    EXPECT_EQ(calls.back(), "b:32x4");

    // After ClearImage the cached path loads again, completing inside SetImage.
    loader->ClearImage();
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_FALSE(image->enabled());
    EXPECT_FALSE(loader->bgUrl.has_value());
    loader->SetImage("icons/a", Rec("cached"));
    // There is no Pump before this check, so the callback must have run inside SetImage itself.
    EXPECT_EQ(calls.back(), "cached:16x8");
    // Three requests for this path, one of them a no-op and one answered from the cache, cost a
    // single fetch.
    EXPECT_EQ(web->Count(urlA), 1);

    // Without an image element nothing is requested.
    auto* bare = ImageBigBG::Get(engine::SceneObject::Create("bare"));
    bare->SetImage("icons/a", Rec("bare"));
    EXPECT_FALSE(bare->bgUrl.has_value());
    EXPECT_EQ(calls.back(), "cached:16x8");
}

TEST_F(IconLoaders, WrapModeIsStoredThenAppliedToTheShownTexture) {
    Serve("icons/bg", 8, 8);
    engine::Image* image = NewImage("bg");
    auto* bg = ImageBigBG::Get(&image->sceneObject());
    EXPECT_EQ(ImageBigBG::Get(&image->sceneObject()), bg);
    // No sprite is shown yet, so the mode can only be remembered here; it reaches the texture once
    // the load completes.
    bg->SetWrapMode(TextureWrapMode::Mirror);
    EXPECT_EQ(image->sprite(), nullptr);
    bg->SetImage("icons/bg");
    Pump();
    ASSERT_NE(image->sprite(), nullptr);
    engine::Texture2D* texture = image->sprite()->texture().Get();
    EXPECT_EQ(texture->wrapMode(), TextureWrapMode::Mirror);
    bg->SetWrapMode(TextureWrapMode::Repeat);
    EXPECT_EQ(texture->wrapMode(), TextureWrapMode::Repeat) << "at once while shown";

    // An icon loader applies its default clamp.
    engine::Image* other = NewImage("other");
    ImageDynIcon::Get(&other->sceneObject())->SetImage("icons/bg");
    // Both loaders show the same cached texture, and the wrap mode belongs to the texture. The
    // last loader to show it wins, so the background's Repeat is gone as well. No Pump is needed
    // because the path is already cached.
    EXPECT_EQ(texture->wrapMode(), TextureWrapMode::Clamp);

    // GetFrom by offspring path; nothing for a path that leads nowhere.
    engine::SceneObject* root = engine::SceneObject::Create("root");
    engine::SceneObject* child = engine::SceneObject::Create("child");
    child->transform().SetParent(&root->transform(), false);
    ImageBigBG* found = ImageBigBG::GetFrom(root, "child");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, child->GetComponent<ImageBigBG>());
    EXPECT_EQ(ImageBigBG::GetFrom(root, "nowhere"), nullptr);
}

class WwwLoader : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // The cache is a scene component and has to exist before the first request.
        engine::SceneObject::Create("KIVStarter")->AddComponent<WWWImageCache>();
        image = NewImage("avatar");
        www = ImageWWW::Get(&image->sceneObject());
    }
    // Runs frames until done() holds, or returns false after 15 seconds of real time. The server
    // answers in real time while the loader's timers follow game time, so dt sets how much game
    // time passes during the wait: at 0.02, 250 frames already make 5 seconds.
    bool FramesUntil(const std::function<bool()>& done, double dt = 0.02) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame(dt);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    widgettest::PictureServer server;
    engine::Image* image = nullptr;
    ImageWWW* www = nullptr;
};

TEST_F(WwwLoader, ADownloadedPictureIsHeldUntilReleasedAndASharedOverrideSpriteSurvives) {
    int loaded = 0;
    www->SetImage(server.Url("/ok.png"), [&] { ++loaded; });
    ASSERT_TRUE(FramesUntil([&] { return loaded == 1; }));
    // Keeping the resource here lets the test read its count after the component lets go. This
    // local handle is not part of RefCount, which is 2 with it held.
    const auto res = www->resource();
    ASSERT_TRUE(res && res->IsSuccess());
    EXPECT_EQ(res->RefCount(), 2) << "the cache's and the component's";
    // A Ref tests false once its object is destroyed, so the check after ClearImage can be made
    // without touching a dead sprite.
    engine::Ref<engine::Sprite> made(image->sprite());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->rect().width, 4);
    EXPECT_EQ(made->normalizedPivot().x, 0);
    EXPECT_EQ(res->tex2D()->wrapMode(), TextureWrapMode::Clamp);
    EXPECT_TRUE(image->enabled());

    // A sprite of someone else's in the override slot is let go of, never destroyed.
    auto shared = engine::AssetStore::Add(engine::Sprite::Create("swap", res->tex2D(), {0, 0, 1, 1}));
    image->SetOverrideSprite(shared.Get());
    www->ClearImage();
    // The remaining reference is the cache's, so clearing the component does not throw the
    // download away.
    EXPECT_EQ(res->RefCount(), 1);
    EXPECT_FALSE(made) << "the sprite it made is destroyed";
    EXPECT_FALSE(shared->IsDestroyed());
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(image->overrideSprite(), nullptr);
    EXPECT_TRUE(image->enabled()) << "stays enabled without a sprite";
    EXPECT_EQ(www->resource(), nullptr);
}

TEST_F(WwwLoader, ClearingMidDownloadDropsTheCompletion) {
    int loaded = 0;
    www->SetImage(server.Url("/slow.png"), [&] { ++loaded; });
    // The resource is available as soon as the request is made, before any data has arrived.
    const auto res = www->resource();
    ASSERT_TRUE(res);
    www->ClearImage();
    // The server holds back /slow.png until this flag is set, which guarantees that the clear
    // above lands mid-download.
    server.release = true;
    ASSERT_TRUE(FramesUntil([&] { return res->IsDone(); }));
    // A few more frames give a late completion the chance to show up before the checks that
    // nothing happened.
    Frames(3);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(res->RefCount(), 1);
}

TEST_F(WwwLoader, AFailedDownloadIsRetriedEveryFiveSecondsOfGameTime) {
    int loaded = 0;
    www->SetImage(server.Url("/flaky.png"), [&] { ++loaded; });
    ASSERT_TRUE(FramesUntil([&] { return www->resource()->IsDone(); }));
    EXPECT_EQ(server.flakyHits, 1);
    // 4.9 s of game time: no retry yet.
    for (int i = 0; i < 49; ++i) Frame(0.1);
    EXPECT_EQ(server.flakyHits, 1);
    EXPECT_EQ(log->Errors("ImageWWW GetResource _DelayLoad"), 0);
    // This brings the game time since the failure to about 5.1 s, just past the retry delay.
    Frame(0.2);
    EXPECT_EQ(log->Errors("注意：[这是警告] ImageWWW GetResource _DelayLoad ======url===== " + server.Url("/flaky.png")), 1);
    // The tiny step keeps game time almost still while the real server answers. With the default
    // 0.02 a slow answer could let another five seconds of game time go by and start a third
    // request.
    ASSERT_TRUE(FramesUntil([&] { return server.flakyHits == 2 && www->resource()->IsDone(); }, 0.001));
    EXPECT_EQ(loaded, 0);

    server.flakyFails = false;
    // The second failure started a new five-second wait; at 0.1 a frame it takes about 50 frames
    // to get through.
    ASSERT_TRUE(FramesUntil([&] { return loaded == 1; }, 0.1));
    EXPECT_EQ(server.flakyHits, 3);
    // Two failures and a success still leave one reference for the cache and one for the
    // component, so retrying does not pile up references.
    EXPECT_EQ(www->resource()->RefCount(), 2);
    ASSERT_NE(image->sprite(), nullptr);
}

class DynamicGraphicTest : public widgettest::ContentTest {
protected:
    // Packs a 32 x 16 picture cut into f0 on the left and f1 on the right, plus a list asset. The
    // argument is JSON array text pasted straight into the asset, so it must be valid JSON and
    // decides the order and number of frames.
    void PackList(const std::string& sprites) {
        Pack({{"ui/anim/frames.png", Png(32, 16)},
              {"ui/anim/frames.atlas.json", R"({"texture": "frames.png", "sprites": [
                   {"name": "f0", "rect": [0, 0, 16, 16]}, {"name": "f1", "rect": [16, 0, 16, 16]}]})"},
              {"ui/anim/list.asset", R"({"type": "Framework.UISpriteAsset", "fields": {"sprites": )" + sprites + "}}"}},
             {"ui/anim/list"});
    }
    static std::string Shown(const engine::Image* image) { return image->sprite() ? image->sprite()->GetName() : "-"; }
    // Records the sprite name after each frame, so the first entry already includes one step of
    // dt.
    std::vector<std::string> Play(engine::Image* image, int frames, double dt) {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            Frame(dt);
            out.push_back(Shown(image));
        }
        return out;
    }
};

TEST_F(DynamicGraphicTest, FramesCycleAtTheIntervalAndClearingKeepsTheLastOne) {
    PackList(R"(["f0", "f1"])");
    auto* image = Rect("anim", {16, 16})->sceneObject().AddComponent<engine::Image>();
    auto* graphic = Kiv::DynamicGraphic::Get(&image->sceneObject());
    graphic->SetSpriteAsset("ui/anim/list", nullptr, nullptr);
    EXPECT_FALSE(image->enabled()) << "disabled while loading";
    Pump();
    ASSERT_NE(graphic->spriteAsset(), nullptr);
    const auto res = graphic->resource();
    EXPECT_EQ(res->RefCount(), 2) << "the registry's and the component's";
    EXPECT_TRUE(image->enabled());

    graphic->FrameInterval = 0;
    EXPECT_EQ(Play(image, 3, 0.02), (std::vector<std::string>{"f0", "f1", "f0"})) << "interval 0: every frame";
    graphic->FrameInterval = 0.2f;
    // Time carried over is used up one step a frame; then a step every second frame.
    EXPECT_EQ(Play(image, 6, 0.1), (std::vector<std::string>{"f1", "f1", "f0", "f0", "f1", "f1"}));

    graphic->ClearSpriteAsset();
    EXPECT_EQ(res->RefCount(), 1);
    // Each of these frames lasts a full interval, so a list still attached would have changed the
    // sprite.
    EXPECT_EQ(Play(image, 3, 0.2), (std::vector<std::string>{"f1", "f1", "f1"})) << "the last frame stays";
}

TEST_F(DynamicGraphicTest, AListOfOneSpriteShowsItEveryInterval) {
    PackList(R"(["f1"])");
    auto* image = Rect("anim", {16, 16})->sceneObject().AddComponent<engine::Image>();
    auto* graphic = Kiv::DynamicGraphic::Get(&image->sceneObject());
    graphic->SetSpriteAsset("ui/anim/list", nullptr, nullptr);
    Pump();
    // Emptying the image makes the check meaningful: f1 can only come back if the graphic sets it
    // again, even though a list of one has no other frame to move to.
    image->SetSprite(nullptr);
    Frame(0.25);
    EXPECT_EQ(Shown(image), "f1");
    // An unrelated path replaces the list: the old one is given back at once.
    const auto res = graphic->resource();
    graphic->SetSpriteAsset("ui/anim/none", nullptr, nullptr);
    EXPECT_EQ(res->RefCount(), 1);
    EXPECT_EQ(graphic->spriteAsset(), nullptr);
}

}  // namespace
