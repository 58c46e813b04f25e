// The icon sprite caches over the registry's bundle loader, with icon bundles written by the
// packer's library and fetched through a web layer the test drives; the culling sprite's window
// maths and the loader component beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IconTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Sprite.h"
#include "engine/ui/CanvasRenderer.h"
#include "resources/CullingSprite.h"
#include "resources/CullingSpriteCache.h"
#include "resources/CullingSpriteLoad.h"
#include "resources/DynImageCache.h"

namespace {

using Framework::DynImageCache;
using Framework::ResourceCache;
using engine::Image;

class IconCaches : public restest::IconBundleTest {
protected:
    void TearDown() override {
        // The shared culling cache outlives a test run in one process: let it drop what it showed.
        CullingSpriteCache::Instance().ReleaseAllUnused();
        IconBundleTest::TearDown();
    }
    Image* NewImage(const std::string& name) {
        auto* image = engine::SceneObject::Create(name)->AddComponent<Image>();
        image->SetEnabled(true);
        return image;
    }
    // A callback that records "<tag>:<w>x<h>".
    DynImageCache::SizeCallback Rec(const std::string& tag) {
        return [this, tag](float w, float h) {
            calls.push_back(tag + ":" + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
        };
    }

    std::vector<std::string> calls;
    DynImageCache cache;  // a separate instance per test
};

TEST_F(IconCaches, ImagesOfOnePathShareOneLoadAndOneSprite) {
    const std::string url = Serve("icons/a", 16, 8);
    Image* first = NewImage("first");
    Image* second = NewImage("second");
    cache.SetImage(first, "icons/a", Rec("first"));
    cache.SetImage(second, "icons/a", Rec("second"));
    EXPECT_FALSE(first->enabled());
    EXPECT_FALSE(second->enabled());
    Pump();
    EXPECT_EQ(web->Count(url), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:16x8", "second:16x8"}));
    ASSERT_NE(first->sprite(), nullptr);
    EXPECT_EQ(first->sprite(), second->sprite());
    EXPECT_TRUE(first->enabled() && second->enabled());
    EXPECT_EQ(first->sprite()->rect().width, 16);
    EXPECT_EQ(first->sprite()->normalizedPivot().x, 0);
    // The registry's reference and the cache's.
    EXPECT_EQ(ResourceCache::Instance().GetResourceNoLoadIfNotExists("icons/a")->RefCount(), 2);

    // A later image of a cached path is shown, and told, before SetImage returns.
    calls.clear();
    Image* third = NewImage("third");
    cache.SetImage(third, "icons/a", Rec("third"));
    EXPECT_EQ(calls, std::vector<std::string>{"third:16x8"});
    EXPECT_EQ(third->sprite(), first->sprite());
    // The path an image already shows changes nothing and calls nobody.
    cache.SetImage(first, "icons/a", Rec("again"));
    EXPECT_EQ(calls, std::vector<std::string>{"third:16x8"});
    Pump();
    EXPECT_EQ(web->Count(url), 1);

    // An empty path clears the image and its override sprite.
    first->SetOverrideSprite(first->sprite());
    cache.SetImage(first, "");
    EXPECT_FALSE(first->enabled());
    EXPECT_EQ(first->sprite(), nullptr);
    EXPECT_EQ(first->overrideSprite(), nullptr);
    EXPECT_EQ(cache.FindEntry("icons/a")->users.size(), 2u);
    EXPECT_THROW(cache.SetImage(nullptr, "icons/a"), std::invalid_argument);
}

TEST_F(IconCaches, AnImageMovedToAnotherPathBeforeTheFirstArrivesIsLeftAlone) {
    Serve("icons/a");
    Serve("icons/b", 4, 4);
    Image* image = NewImage("image");
    cache.SetImage(image, "icons/a", Rec("a"));
    // The same path again while it loads: still one waiting callback, the first.
    cache.SetImage(image, "icons/a", Rec("a-again"));
    cache.SetImage(image, "icons/b", Rec("b"));
    Pump();
    EXPECT_EQ(calls, std::vector<std::string>{"b:4x4"});
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->rect().width, 4);
    EXPECT_TRUE(cache.FindEntry("icons/a")->users.empty());
    EXPECT_TRUE(cache.FindEntry("icons/a")->sprite);  // loaded and cached, shown by nobody
}

TEST_F(IconCaches, ReleaseAllUnusedDropsLoadedAndLoadingEntriesWithoutUsers) {
    Serve("icons/loaded");
    Serve("icons/used");
    Serve("icons/loading");
    Image* shown = NewImage("shown");
    Image* gone = NewImage("gone");
    cache.SetImage(shown, "icons/used");
    cache.SetImage(gone, "icons/loaded");
    Pump();
    engine::Ref<engine::Sprite> released(gone->sprite());
    cache.ClearImage(gone);
    Image* waiting = NewImage("waiting");
    cache.SetImage(waiting, "icons/loading", Rec("waiting"));
    cache.ClearImage(waiting);
    auto loading = ResourceCache::Instance().GetResourceNoLoadIfNotExists("icons/loading");
    ASSERT_FALSE(loading->IsDone());
    EXPECT_EQ(ResourceCache::Instance().ListenerCount(loading), 1u);

    cache.ReleaseAllUnused();
    EXPECT_EQ(cache.EntryCount(), 1u);  // the one still shown
    EXPECT_TRUE(cache.FindEntry("icons/used"));
    EXPECT_FALSE(released);  // its sprite was destroyed
    EXPECT_EQ(ResourceCache::Instance().GetResourceNoLoadIfNotExists("icons/loaded")->RefCount(), 1);
    EXPECT_EQ(ResourceCache::Instance().ListenerCount(loading), 0u);
    Pump();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cache.EntryCount(), 1u);  // the finished load did not come back

    // A released path used again is a new entry, answered by the registry at once.
    cache.SetImage(waiting, "icons/loading", Rec("again"));
    EXPECT_EQ(calls, std::vector<std::string>{"again:16x8"});
    ResourceCache::Instance().DestroyUnusedResources();
    EXPECT_EQ(ResourceCache::Instance().GetResourceNoLoadIfNotExists("icons/loaded"), nullptr);
    EXPECT_NE(ResourceCache::Instance().GetResourceNoLoadIfNotExists("icons/used"), nullptr);

    // A user that was destroyed no longer keeps its entry.
    engine::Object::DestroyImmediate(&shown->sceneObject());
    cache.ReleaseAllUnused();
    EXPECT_FALSE(cache.FindEntry("icons/used"));
}

TEST_F(IconCaches, AFailedLoadIsAskedForAgainByTheNextSetImage) {
    const std::string url = Url("icons/late");  // nothing served yet: every fetch fails
    Image* first = NewImage("first");
    cache.SetImage(first, "icons/late", Rec("first"));
    Pump(12);  // the loader's own attempts, then the failure
    const int afterFirst = web->Count(url);
    EXPECT_GE(afterFirst, 1);
    EXPECT_TRUE(cache.FindEntry("icons/late")->failed);
    EXPECT_FALSE(first->enabled());
    EXPECT_TRUE(calls.empty());

    // The same image again asks again too; it fails once more.
    cache.SetImage(first, "icons/late", Rec("ignored"));
    Pump(12);
    const int afterSecond = web->Count(url);
    EXPECT_GT(afterSecond, afterFirst);
    EXPECT_TRUE(cache.FindEntry("icons/late")->failed);

    // Now it is there: a second image asks again, and both are shown and told.
    Serve("icons/late", 8, 8);
    Image* second = NewImage("second");
    cache.SetImage(second, "icons/late", Rec("second"));
    Pump();
    EXPECT_EQ(web->Count(url), afterSecond + 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:8x8", "second:8x8"}));
    EXPECT_TRUE(first->enabled() && second->enabled());
    EXPECT_FALSE(cache.FindEntry("icons/late")->failed);
}

TEST_F(IconCaches, AMainAssetThatIsNoTextureIsAnErrorTheRegistryLogs) {
    Serve("icons/text", 0, 0, {restest::TextAssetInput("assets/gameassets/icons/text.txt", "not a picture")});
    Image* image = NewImage("image");
    cache.SetImage(image, "icons/text", Rec("text"));
    Pump();
    EXPECT_EQ(log->Errors("Resource Handle Error"), 1);
    EXPECT_EQ(log->Errors("is not a texture"), 1);
    EXPECT_FALSE(image->enabled());
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(cache.FindEntry("icons/text")->res);  // nothing was taken from it
    // Asking again is answered by the same resource at once, and fails the same way, cleanly.
    Image* other = NewImage("other");
    EXPECT_THROW(cache.SetImage(other, "icons/text", Rec("other")), std::runtime_error);
    EXPECT_FALSE(other->enabled());
}

// The culling sprite's texture coordinates over a 400 x 400 picture.
TEST_F(IconCaches, CullingSpriteShowsTheWindowOfItsPicture) {
    engine::Texture2D picture(400, 400);
    auto sprite = engine::Sprite::Create("bg", engine::Ref<engine::Texture2D>(&picture), {0, 0, 400, 400}, {0, 0});
    ASSERT_TRUE(sprite);
    struct Case {
        engine::Vector2 pivot, center;
        float scale;
        engine::Vector4 uv;  // uMin, vMin, uMax, vMax
    };
    const std::vector<Case> cases = {
        {{0.5f, 0.5f}, {0, 0}, 1, {0.25f, 0.375f, 0.75f, 0.625f}},
        {{0.5f, 0.5f}, {100, 0}, 1, {0.5f, 0.375f, 1.0f, 0.625f}},
        {{0.5f, 0.5f}, {0, 0}, 2, {0.375f, 0.4375f, 0.625f, 0.5625f}},
        // Off the centre the formulas are kept as they are: x0 = 0, x1 = 400, y0 = -100, y1 = 300.
        {{0.0f, 0.25f}, {0, 0}, 1, {-0.125f, 0.0833333f, 0.625f, 0.5833333f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pivot " << c.pivot.x << "," << c.pivot.y << " centre " << c.center.x << " scale " << c.scale);
        auto* object = engine::SceneObject::Create("bg");
        auto* rect = object->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({200, 100});
        rect->SetPivot(c.pivot);
        auto* graphic = object->AddComponent<CullingSprite>();
        EXPECT_FALSE(graphic->raycastTarget());
        graphic->SetSprite(sprite.get());
        graphic->SetCenter(c.center);
        graphic->SetScale(c.scale);
        graphic->Rebuild();
        const engine::Mesh& mesh = graphic->canvasRenderer()->GetMesh();
        ASSERT_EQ(mesh.vertexCount(), 4);
        const engine::Vector4 uv[4] = {mesh.uv0[0], mesh.uv0[1], mesh.uv0[2], mesh.uv0[3]};
        EXPECT_NEAR(uv[0].x, c.uv.x, 1e-4f);
        EXPECT_NEAR(uv[0].y, c.uv.y, 1e-4f);
        EXPECT_NEAR(uv[2].x, c.uv.z, 1e-4f);
        EXPECT_NEAR(uv[2].y, c.uv.w, 1e-4f);
        EXPECT_NEAR(uv[1].y, c.uv.w, 1e-4f);  // upper-left
        EXPECT_NEAR(uv[3].x, c.uv.z, 1e-4f);  // lower-right
        EXPECT_NEAR(mesh.vertices[0].x, -100, 1e-4f);  // the quad stays centred
        EXPECT_NEAR(mesh.vertices[2].y, 50, 1e-4f);
        EXPECT_EQ(picture.wrapMode(), engine::TextureWrapMode::Clamp);
    }
    // Without a sprite: the plain quad and the white texture.
    auto* plainObject = engine::SceneObject::Create("plain");
    plainObject->AddComponent<engine::RectTransform>();
    auto* plain = plainObject->AddComponent<CullingSprite>();
    plain->Rebuild();
    EXPECT_EQ(plain->canvasRenderer()->GetMesh().vertexCount(), 4);
    EXPECT_EQ(plain->mainTexture(), engine::Graphic::whiteTexture());

    // A copy of the object keeps the window; its loader starts empty.
    auto* original = engine::SceneObject::Create("original");
    original->AddComponent<engine::RectTransform>();
    auto* source = original->AddComponent<CullingSprite>();
    source->SetSprite(sprite.get());
    source->SetCenter({3, 4});
    source->SetScale(0.5f);
    CullingSpriteLoad::Get(original)->SetBgUrl("bg/plain");
    auto* copy = dynamic_cast<engine::SceneObject*>(engine::Object::Instantiate(original));
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->GetComponent<CullingSprite>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->sprite(), sprite.get());
    EXPECT_EQ(copied->center().y, 4);
    EXPECT_EQ(copied->fScale(), 0.5f);
    EXPECT_FALSE(copied->raycastTarget());
    ASSERT_NE(copy->GetComponent<CullingSpriteLoad>(), nullptr);
    EXPECT_FALSE(copy->GetComponent<CullingSpriteLoad>()->bgUrl());
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(IconCaches, CullingSpriteLoadLoadsOnceEnabledAndCallsEachCallbackOnce) {
    Serve("bg/hall", 64, 32);
    Serve("bg/yard", 8, 4);
    auto* object = engine::SceneObject::Create("bg");
    object->SetActive(false);
    object->AddComponent<engine::RectTransform>();
    auto* graphic = object->AddComponent<CullingSprite>();
    CullingSpriteLoad* load = CullingSpriteLoad::Get(object);
    EXPECT_EQ(CullingSpriteLoad::Get(object), load);
    load->SetImage("bg/hall", Rec("hall"), {10, 5}, 2.0f);
    EXPECT_EQ(graphic->center().x, 10);
    EXPECT_EQ(graphic->fScale(), 2.0f);
    Pump();
    EXPECT_EQ(web->Count(Url("bg/hall")), 0);  // never enabled: nothing loads
    object->SetActive(true);
    Pump();
    EXPECT_EQ(calls, std::vector<std::string>{"hall:64x32"});
    ASSERT_NE(load->GetSprite(), nullptr);
    EXPECT_TRUE(graphic->enabled());

    // The same path again changes nothing; a new one is told once; disabling keeps the flag.
    load->SetImage("bg/hall", Rec("hall-again"), {0, 0}, 1.0f);
    EXPECT_EQ(graphic->fScale(), 2.0f);
    load->SetEnabled(false);
    load->SetImage("bg/yard", Rec("yard"));
    Pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"hall:64x32", "yard:8x4"}));
    EXPECT_EQ(load->GetSprite()->rect().width, 8);

    // Clearing leaves the cache and forgets the path.
    load->ClearImage();
    EXPECT_FALSE(load->bgUrl());
    EXPECT_EQ(load->GetSprite(), nullptr);
    EXPECT_FALSE(graphic->enabled());
    EXPECT_TRUE(CullingSpriteCache::Instance().FindEntry("bg/yard")->users.empty());

    // Without a graphic beside it, SetImage is ignored.
    auto* bare = CullingSpriteLoad::Get(engine::SceneObject::Create("bare"));
    bare->SetImage("bg/hall", Rec("bare"));
    EXPECT_FALSE(bare->bgUrl());
    EXPECT_EQ(bare->GetSprite(), nullptr);
}

}  // namespace
