// The asynchronous asset loader: its limit, the references its requests hold, and the answers it
// gives at once.
#include <gtest/gtest.h>

#include "ResTestSupport.h"
#include "resources/AssetAsyncLoader.h"

namespace {

using Framework::AssetAsyncLoader;
using Framework::Resource;
using engine::Ref;
using ResPtr = std::shared_ptr<Resource>;
using restest::TextAssetInput;

class AsyncLoader : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        loader = Framework::ResourceCache::Instance().assetAsyncLoader().Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use loader
        // unchecked.
        ASSERT_NE(loader, nullptr);
    }
    // Makes a bundle with one text asset, whose content is the path, and marks the resource for
    // preloading.
    ResPtr Preloadable(const std::string& path) {
        auto res = BundleResource(path, {TextAssetInput("assets/gameassets/" + path + ".txt", path)});
        res->SetNeedPreLoad(true);
        return res;
    }
    AssetAsyncLoader* loader = nullptr;
};

TEST_F(AsyncLoader, TheLimitDecidesHowManyRunSideBySide) {
    for (int limit : {1, 2}) {
        SCOPED_TRACE(limit);
        loader->MaxLoadingCount = limit;
        // The limit is part of the names so that the second pass asks for new resources, not ones
        // the first has loaded.
        auto a = Preloadable("ui/a" + std::to_string(limit)), b = Preloadable("ui/b" + std::to_string(limit));
        std::vector<std::string> done;
        loader->PreloadResAssetBundleAsset(a, [&](const ResPtr& r) { done.push_back(r->RealPath()); });
        loader->PreloadResAssetBundleAsset(b, [&](const ResPtr& r) { done.push_back(r->RealPath()); });
        EXPECT_EQ(loader->loadingCount(), limit);
        // A limit of 1 leaves 2 - 1 = 1 request waiting, a limit of 2 leaves none. A waiting
        // request holds its reference too, so b counts 1 in both passes.
        EXPECT_EQ(loader->QueuedCount(), static_cast<std::size_t>(2 - limit));
        EXPECT_EQ(a->RefCount(), 1);  // the request's reference
        EXPECT_EQ(b->RefCount(), 1);
        Frame();
        // With one slot only the first has finished after one frame; with two both have.
        EXPECT_EQ(done.size(), static_cast<std::size_t>(limit));
        Frames(3);
        EXPECT_EQ(done.size(), 2u);
        EXPECT_EQ(a->RefCount(), 0);
        EXPECT_EQ(b->RefCount(), 0);
        EXPECT_TRUE(a->AssetObject());
        EXPECT_FALSE(loader->IsInLoading());
    }
}

TEST_F(AsyncLoader, AStoredAssetAnswersAtOnceWithoutAReference) {
    auto res = Preloadable("ui/a");
    ASSERT_TRUE(res->GetMainAsset());  // cached by the single-asset rule
    int calls = 0;
    // No frame is run: the callback comes inside the call, and it sees a count of 0, so no
    // reference is held even while it runs.
    loader->PreloadResAssetBundleAsset(res, [&](const ResPtr& r) {
        ++calls;
        EXPECT_EQ(r->RefCount(), 0);
    });
    EXPECT_EQ(calls, 1);
    Ref<engine::Object> got;
    // The name passed here is not that of the asset and must not matter: the stored asset is the
    // answer.
    loader->GetAssetAsync(res, [&](const ResPtr&, Ref<engine::Object> a) { got = a; }, std::string("any/name"));
    EXPECT_EQ(got, res->AssetObject());
    EXPECT_EQ(loader->QueuedCount(), 0u);
}

TEST_F(AsyncLoader, ClearDropsWaitingRequestsAndTheirReferences) {
    auto a = Preloadable("ui/a"), b = Preloadable("ui/b"), c = Preloadable("ui/c");
    int calls = 0;
    // The first request starts at once while b and c wait, each holding a reference that Clear has
    // to give back.
    for (const auto& r : {a, b, c}) loader->PreloadResAssetBundleAsset(r, [&](const ResPtr&) { ++calls; });
    EXPECT_EQ(b->RefCount(), 1);
    loader->Clear();
    EXPECT_EQ(b->RefCount(), 0);
    EXPECT_EQ(c->RefCount(), 0);
    Frames(4);
    EXPECT_EQ(calls, 1);  // the running one finishes; the cleared ones are never answered
    EXPECT_EQ(loader->loadingCount(), 0);
}

TEST_F(AsyncLoader, AThrowingCallbackDoesNotHoldTheSlot) {
    auto a = Preloadable("ui/a"), b = Preloadable("ui/b");
    int calls = 0;
    // The exception is logged and must still release both the reference of a and the slot, or b
    // would wait forever.
    loader->PreloadResAssetBundleAsset(a, [](const ResPtr&) { throw std::runtime_error("callback broke"); });
    loader->PreloadResAssetBundleAsset(b, [&](const ResPtr&) { ++calls; });
    Frames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->RefCount(), 0);
    EXPECT_EQ(log->Errors("callback broke"), 1);
}

TEST_F(AsyncLoader, DirectModeAnswersEveryRequestAtOnce) {
    SetMode(Framework::ResourceLoadMode::Direct);
    // Fetched again after the mode change, in place of the one SetUp kept.
    loader = Framework::ResourceCache::Instance().assetAsyncLoader().Get();
    auto res = Resource::New();
    res->SetIsDone(true);
    auto asset = engine::AssetStore::Add(std::make_unique<engine::TextAsset>("t", restest::Bytes("x")));
    res->SetDirectAsset(asset);
    int calls = 0;
    loader->PreloadResAssetBundleAsset(res, [&](const ResPtr&) { ++calls; });
    // A null callback is accepted and only means that nobody is told.
    loader->PreloadResAssetBundleAsset(res, nullptr);
    Ref<engine::Object> got;
    loader->GetAssetAsync(res, [&](const ResPtr&, Ref<engine::Object> a) { got = a; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, asset);
    EXPECT_EQ(res->RefCount(), 0);
}

}  // namespace
