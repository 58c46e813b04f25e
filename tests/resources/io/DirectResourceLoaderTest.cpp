// Direct-mode loads from a project folder through the real registry: order, withdrawal, retries.
#include <gtest/gtest.h>

#include "engine/TextAsset.h"
#include "resources/DirectResourceLoader.h"
#include "resources/ResTestSupport.h"
#include "resources/ResourceType.h"

namespace {

using Framework::DirectResourceLoader;
using Framework::Resource;
using Framework::ResourceCache;
using Framework::ResourceType;
using ResPtr = std::shared_ptr<Resource>;
namespace fs = std::filesystem;

// Requests go through the registry, which hands them to the loader in Direct mode. The handlers
// write path and outcome to `events`, so a test can check the order of the reports as well as the
// results.
class DirectLoaderTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        restest::ResourceTest::SetUp();
        // The type is registered before the mode is chosen, and the loader is then looked up on
        // the registry's host, not created here.
        engine::RegisterType<DirectResourceLoader>();
        engine::Application::SetIsEditor(true);
        // The data path ends at Assets, and a request for "a.txt" is looked up below it as
        // Assets/GameAssets/a.txt.
        engine::Application::SetDataPath((dir / "project/Assets").string());
        SetMode(Framework::ResourceLoadMode::Direct);
        loader = registryHost->GetComponent<DirectResourceLoader>();
        ASSERT_NE(loader, nullptr);
    }

    void Asset(const std::string& path, const std::string& text) { restest::WriteText(dir / "project/Assets/GameAssets" / path, text); }
    ResPtr Get(const std::string& path, int type = ResourceType::TEXT) {
        return ResourceCache::Instance().GetResource(
            path, ResourceCache::CompleteHandler(&events, [this](std::shared_ptr<Resource> r) {
                events.push_back(r->RealPath() + (r->IsSuccess() ? ":ok" : ":failed"));
            }),
            type);
    }
    // Frames until `res` is reported; the count of frames it took.
    int FramesUntilDone(const ResPtr& res, int limit = 50) {
        int n = 0;
        // Reaching the limit also ends the loop, so callers must check IsDone themselves.
        while (!res->IsDone() && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }

    DirectResourceLoader* loader = nullptr;
    std::vector<std::string> events;
};

TEST_F(DirectLoaderTest, LoadsOneAtATimeInRequestOrder) {
    Asset("a.txt", "alpha");
    Asset("b.txt", "beta");
    engine::Texture2D pixel(2, 1);
    const auto png = pixel.EncodeToPNG();
    restest::WriteBytes(dir / "project/Assets/GameAssets/ui/c.png", png);

    const auto a = Get("a.txt");
    const auto b = Get("b.txt");
    const auto c = Get("ui/c.png", ResourceType::TEXTURE);
    // No frame has run yet: the first request starts inside GetResource and later ones wait behind
    // it.
    EXPECT_TRUE(loader->IsLoading(a));
    EXPECT_TRUE(loader->IsWaitting(b));
    EXPECT_FALSE(loader->IsLoading(b));
    EXPECT_TRUE(loader->IsInLoading());
    // The second request adds only a handler, which is why "b.txt:ok" appears twice in the
    // expected events.
    Get("b.txt");  // asked for again while queued: still one request

    // B starts only once A has been reported, C only once B has.
    while (!c->IsDone()) {
        Frame();
        if (!a->IsDone()) {
            EXPECT_FALSE(loader->IsLoading(b));
        }
        if (!b->IsDone()) {
            EXPECT_FALSE(loader->IsLoading(c));
        }
        // This guards against an endless loop: at 0.02 s a frame, 5.0 s allows about 250 frames.
        ASSERT_LT(clock->Now(), 5.0);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"a.txt:ok", "b.txt:ok", "b.txt:ok", "ui/c.png:ok"}));
    EXPECT_EQ(a->GetText(), "alpha");
    EXPECT_EQ(b->GetText(), "beta");
    const auto tex = c->DirectObject().As<engine::Texture2D>();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 2);
    // The count covers retries, not attempts, so a load that works the first time leaves it at 0.
    EXPECT_EQ(a->TryLoadCount(), 0);
    EXPECT_FALSE(loader->IsInLoading());
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(DirectLoaderTest, AQueuedResourceDestroyedByTheRegistryIsNeverLoaded) {
    Asset("a.txt", "alpha");
    Asset("b.txt", "beta");
    const auto a = Get("a.txt");
    const auto b = Get("b.txt");
    // The count is noted first because destroying a waiting resource must give back exactly one
    // reference, the one held for the queue.
    const int held = b->RefCount();
    ResourceCache::Instance().DestroyResource(b);
    EXPECT_FALSE(loader->IsWaitting(b));
    EXPECT_EQ(b->RefCount(), held - 1);
    EXPECT_TRUE(b->IsDestroy());

    // A started one cannot be withdrawn: it runs to its end.
    ResourceCache::Instance().DestroyResource(a);
    EXPECT_TRUE(loader->IsLoading(a));
    FramesUntilDone(a);
    // The extra frames give B the chance to start once A is out of the way, had it stayed in the
    // queue.
    Frames(5);
    EXPECT_TRUE(a->IsDone());
    EXPECT_FALSE(b->IsDone());
    // A did finish, but destroying it had already dropped its handler, so nothing is reported.
    EXPECT_TRUE(events.empty());
}

TEST_F(DirectLoaderTest, MissingAssetsAreTriedFourTimesThenFail) {
    const auto res = Get("ui/missing.txt");
    const double start = clock->Now();
    FramesUntilDone(res);
    ASSERT_TRUE(res->IsDone());
    EXPECT_FALSE(res->IsSuccess());
    EXPECT_EQ(res->TryLoadCount(), Resource::MAX_TRY_COUNT);
    // Four attempts, each waiting at least 0.01 s of real time (a frame is 0.02 s here).
    EXPECT_GE(clock->Now() - start, 4 * 0.02 - 1e-9);
    const std::string error = "Load resource [Assets/GameAssets/ui/missing.txt] failed";
    EXPECT_EQ(res->ErrorText(), error);
    // One line for the whole request: the attempts in between do not log this error.
    EXPECT_EQ(log->Errors(error), 1);
    EXPECT_EQ(events, std::vector<std::string>{"ui/missing.txt:failed"});
}

TEST_F(DirectLoaderTest, AnAssetThatAppearsForTheSecondAttemptLoads) {
    const auto res = Get("late.txt");
    EXPECT_TRUE(loader->IsLoading(res));  // the first attempt found nothing
    // The first attempt ran inside Get, before this file existed, so only a retry can find it.
    // That retry makes the count 1.
    Asset("late.txt", "here now");
    FramesUntilDone(res);
    EXPECT_TRUE(res->IsSuccess());
    EXPECT_EQ(res->TryLoadCount(), 1);
    EXPECT_EQ(res->GetText(), "here now");
}

TEST_F(DirectLoaderTest, NoProjectFolderOutsideTheEditor) {
    Asset("a.txt", "alpha");
    engine::Application::SetIsEditor(false);
    // The file exists, so the empty result comes from the editor flag alone; the next two lines
    // turn it on and get the asset.
    EXPECT_FALSE(DirectResourceLoader::FetchDirectAsset("Assets/GameAssets/a.txt"));
    engine::Application::SetIsEditor(true);
    EXPECT_TRUE(DirectResourceLoader::FetchDirectAsset("Assets/GameAssets/a.txt"));
    EXPECT_FALSE(DirectResourceLoader::FetchDirectAsset("Assets/GameAssets/../../../outside.txt"));
}

}  // namespace
