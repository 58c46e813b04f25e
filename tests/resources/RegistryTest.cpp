// The registry with its bundle loaders over a web layer the test drives frame by frame.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FakeWebLayer.h"
#include "ResTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/TextAsset.h"
#include "resources/BundleResourceLoader.h"
#include "startup/LanguageMgr.h"

namespace {

using Framework::AssetBundleDependency;
using Framework::BundleBinaryLoader;
using Framework::FileUtils;
using Framework::Resource;
using Framework::ResourceCache;
using Framework::ResourceLoadMode;
using Handler = Framework::ResourceListener::CompleteHandler;
using restest::TextAssetInput;
using ResPtr = std::shared_ptr<Resource>;
namespace fs = std::filesystem;

// Fixture for the registry tests. A test puts bundle bytes in `web->bodies` under an address, asks
// `cache()` for the path, then drives frames by hand; listeners made by `Rec` append to `events`,
// whose order is what the tests compare. Fetches stay pending until a test finishes them, so a
// test can look at the state between the request and the answer.
class Registry : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        web = std::make_shared<restest::FakeWebLayer>();
        // The web layer is process-wide state, so it is installed before a test can request
        // anything and cleared again in TearDown.
        Framework::IBundleWebLayer::SetCurrent(web);
        SetMode(ResourceLoadMode::AssetBundle);
    }
    void TearDown() override {
        Framework::IBundleWebLayer::SetCurrent(nullptr);
        ResourceTest::TearDown();
    }
    // Serves a bundle `path` (one text asset unless given) at its address; returns the address.
    std::string Serve(const std::string& path, std::vector<kivpack::AssetInput> assets = {}) {
        // An empty list means the default asset, so this helper cannot serve a bundle without
        // assets.
        if (assets.empty()) assets = {TextAssetInput("assets/gameassets/" + path + ".txt", path)};
        const auto file = MakeBundle(path + ".data", std::move(assets));
        // The body is stored under the address FileUtils gives for the path in the current mode.
        // The returned string is the key that tests pass to `Count` and `FinishAll`.
        const std::string url = FileUtils::FullPathForFile(path);
        web->bodies[url] = restest::ReadBytes(file);
        return url;
    }
    // A listener that records "tag:path:ok|fail".
    Handler Rec(const std::string& tag) {
        // The address of the map element is the handler's target. std::map does not move its
        // elements on insertion, so the address stays valid as more tags are added, and the same
        // tag gives the same target again. The int values themselves are not used.
        return Handler(&tags_[tag], [this, tag](ResPtr r) {
            // RealPath is recorded, not the requested path, so a language variant shows up in the
            // event under its mapped path.
            events.push_back(tag + ":" + r->RealPath() + (r->IsSuccess() ? ":ok" : ":fail"));
        });
    }
    // Lets the loaders poll, finishing every pending fetch after each frame, for `frames` frames.
    void Serve(int frames) {
        // The frame comes first so that queued loads and retries can start a fetch, which
        // `FinishAll` then ends. A load that fails repeatedly therefore needs several rounds: the
        // tests with five failing attempts use at least 6.
        for (int i = 0; i < frames; ++i) {
            Frame();
            web->FinishAll();
        }
        // The last `FinishAll` comes after the last frame of the loop, so further frames are
        // needed for the loaders to notice the result and run the listeners.
        Frames(2);
    }
    ResourceCache& cache() { return ResourceCache::Instance(); }
    BundleBinaryLoader& binary() { return *cache().bundleLoader()->binaryLoader(); }

    std::shared_ptr<restest::FakeWebLayer> web;
    std::vector<std::string> events;
    std::map<std::string, int> tags_;  // distinct targets, so each tag is a distinct handler
};

TEST_F(Registry, TwoRequestsBeforeDoneMakeOneLoadAndBothListenersRunInOrder) {
    const std::string url = Serve("ui/a");
    auto first = cache().GetResource("ui/a", Rec("first"));
    auto second = cache().GetResource("ui/a", Rec("second"));
    EXPECT_EQ(first, second);
    // No frame has run yet: the fetch starts inside GetResource, and the second request joins the
    // load in progress.
    EXPECT_EQ(web->Count(url), 1);
    EXPECT_GE(first->RefCount(), 3);  // registry, bundle loader, fetch
    Serve(3);
    EXPECT_EQ(events, (std::vector<std::string>{"first:ui/a:ok", "second:ui/a:ok"}));
    // RefCount is the resource's own count, separate from the shared_ptrs: `first` and `second`
    // both point to it, yet once the loaders let go just the registry's 1 remains.
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(web->Count(url), 1);
    ASSERT_TRUE(first->GetMainAsset());
}

TEST_F(Registry, ADoneResourceIsAnsweredInsideGetResource) {
    Serve("ui/a");
    cache().GetResource("ui/a", Rec("load"));
    Serve(3);
    events.clear();
    cache().GetResource("ui/a", Rec("again"));
    // No frame runs between the request and this check, so the listener must have been called
    // before GetResource returned.
    EXPECT_EQ(events, std::vector<std::string>{"again:ui/a:ok"});

    // A listener that asks for the same path again is answered at once, not queued.
    Serve("ui/b");
    events.clear();
    cache().GetResource("ui/b", Handler(&tags_["outer"], [this](ResPtr) {
                            events.push_back("outer");
                            cache().GetResource("ui/b", Rec("inner"));
                            events.push_back("outer done");
                        }));
    Serve(3);
    // "inner" falls between the two outer entries, so the resource already counts as done while
    // its listeners are being run, and a nested request does not wait for the current round to
    // end.
    EXPECT_EQ(events, (std::vector<std::string>{"outer", "inner:ui/b:ok", "outer done"}));
}

TEST_F(Registry, BundlesAreReportedInRequestOrder) {
    // Both fetches must be in flight together, or B could not finish before A.
    cache().SetLoaderConcurCount(2);
    const std::string a = Serve("ui/a"), b = Serve("ui/b");
    cache().GetResource("ui/a", Rec("A"));
    cache().GetResource("ui/b", Rec("B"));
    Frame();
    web->FinishAll(b);
    Frames(4);
    EXPECT_TRUE(events.empty());  // B waits for A
    // B's bytes have arrived, but it counts as loading until it is reported, which has to wait for
    // A.
    EXPECT_TRUE(cache().bundleLoader()->IsLoading(cache().GetResourceNoLoadIfNotExists("ui/b")));
    web->FinishAll(a);
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"A:ui/a:ok", "B:ui/b:ok"}));

    // A failing first bundle is reported as failed and the next one follows.
    events.clear();
    const std::string d = Serve("ui/d");
    cache().GetResource("ui/c", Rec("C"));  // nothing served: 404 on every attempt
    cache().GetResource("ui/d", Rec("D"));
    Serve(6);
    EXPECT_EQ(events, (std::vector<std::string>{"C:ui/c:fail", "D:ui/d:ok"}));
    EXPECT_FALSE(cache().GetResourceNoLoadIfNotExists("ui/c"));  // failed and destroyed
    // The plain download is tried five times before the resource is reported as failed.
    EXPECT_EQ(web->Count(FileUtils::FullPathForFile("ui/c")), 5);
}

TEST_F(Registry, DependenciesAreRequestedAndReportedFirst) {
    // Each entry is a bundle name, its hash (empty here) and its direct dependencies, giving the
    // chain a -> b -> c.
    InstallManifest({{"ui/a.data", {}, {"ui/b.data"}}, {"ui/b.data", {}, {"ui/c.data"}}, {"ui/c.data", {}, {}}});
    Serve("ui/a");
    Serve("ui/b");
    Serve("ui/c");
    auto a = cache().GetResource("ui/a", Rec("A"));
    cache().GetResource("ui/b", Rec("B"));
    // Just the direct dependency is listed: ui/c belongs to ui/b, not to ui/a.
    EXPECT_EQ(a->GetDependencies().size(), 1u);
    Serve(4);
    ASSERT_EQ(web->fetches.size(), 3u);  // one each, deepest first
    EXPECT_EQ(web->fetches[0].url, FileUtils::FullPathForFile("ui/c"));
    EXPECT_EQ(web->fetches[1].url, FileUtils::FullPathForFile("ui/b"));
    // B was requested after A but is reported first, because A's request had already put its
    // dependencies ahead of itself.
    EXPECT_EQ(events, (std::vector<std::string>{"B:ui/b:ok", "A:ui/a:ok"}));
    EXPECT_EQ(cache().GetResourceNoLoadIfNotExists("ui/b")->RefCount(), 2);  // registry + a
    EXPECT_EQ(cache().GetResourceNoLoadIfNotExists("ui/c")->RefCount(), 2);  // registry + b
}

TEST_F(Registry, AFailedDependencyIsKeptWhileItsParentHoldsIt) {
    InstallManifest({{"ui/a.data", {}, {"ui/b.data"}}, {"ui/b.data", {}, {}}});
    Serve("ui/a");  // ui/b is not served
    cache().GetResource("ui/b", Rec("B"));
    cache().GetResource("ui/a", Rec("A"));
    Serve(6);
    // A failed dependency does not fail its parent: A is still reported as ok.
    EXPECT_EQ(events, (std::vector<std::string>{"B:ui/b:fail", "A:ui/a:ok"}));
    auto b = cache().GetResourceNoLoadIfNotExists("ui/b");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->IsDone());
    EXPECT_FALSE(b->IsSuccess());
    // A failed resource is normally destroyed after its report, but here the registry and ui/a
    // both count on it, so RefCount is 2 and the destruction is refused with this error.
    EXPECT_EQ(log->Errors("DestroyResource[resPath=ui/b],RefCount>1."), 1);
    events.clear();
    cache().GetResource("ui/b", Rec("again"));  // answered at once with the failed resource
    // Because the failed resource stays in the registry, a new request gets the old failure and
    // starts no new load. Contrast ui/c in the request-order test, which nobody held and which was
    // removed.
    EXPECT_EQ(events, std::vector<std::string>{"again:ui/b:fail"});
}

TEST_F(Registry, PreloadedBundleIsReportedOnceItsAssetIsLoaded) {
    Serve("ui/p");
    ResPtr seen;
    // The last argument asks for preloading: the listener waits for the asset inside the bundle,
    // not just for the bundle.
    cache().GetResource("ui/p", Handler(&tags_["p"], [&](ResPtr r) { seen = r; }), 0, true);
    Serve(6);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->IsSuccess());
    EXPECT_TRUE(seen->AssetObject());
    // With its single asset loaded, the bundle's raw data is no longer needed and has been
    // released, while AssetObject stays available.
    EXPECT_TRUE(seen->bytesUnloaded());
    EXPECT_EQ(seen->RefCount(), 1);

    // A done bundle asked for with preload answers once the asset is there (at once: cached).
    events.clear();
    cache().GetResource("ui/p", Rec("again"), 0, true);
    EXPECT_EQ(events, std::vector<std::string>{"again:ui/p:ok"});

    // A done bundle without its asset yet: the answer comes through the asynchronous loader.
    Serve("ui/q");
    // Requested without preload, so the bundle becomes done while its asset is not loaded yet.
    cache().GetResource("ui/q", Rec("q"));
    Serve(3);
    events.clear();
    auto q = cache().GetResource("ui/q", Rec("preload"), 0, true);
    // The bundle is done, yet nothing is reported inside the call: the asset loader needs frames
    // of its own first.
    EXPECT_TRUE(events.empty());
    Frames(4);
    EXPECT_EQ(events, std::vector<std::string>{"preload:ui/q:ok"});
    EXPECT_TRUE(q->AssetObject());
}

TEST_F(Registry, PlainDownloadRetriesAndSlowAttempts) {
    const std::string url = Serve("ui/a");
    auto& L = binary();
    // A short time-out keeps the frame counts below small; the waits are computed from this 8.
    L.timeoutwaitSendFrameCount = 8;
    // The first attempt fails, the second delivers.
    cache().GetResource("ui/a", Rec("A"));
    ASSERT_EQ(web->fetches.size(), 1u);
    // The first fetch is ended by hand with an error before any frame runs, so the served body is
    // delivered by the second attempt.
    web->fetches[0].download->Finish({}, "HTTP/1.1 500 Internal Server Error");
    Serve(3);
    EXPECT_EQ(events, std::vector<std::string>{"A:ui/a:ok"});
    EXPECT_EQ(web->Count(url), 2);
    // The error text of the failed attempt must not survive on a resource that succeeded later.
    EXPECT_EQ(cache().GetResourceNoLoadIfNotExists("ui/a")->ErrorText(), "");
    EXPECT_EQ(log->Errors("new WWW Failed ==，重new，== Load resource [" + url + "] failed,errorMsg=HTTP/1.1 500"), 1);

    // A download slow for five time-outs is still waited for, and succeeds.
    const std::string slow = Serve("ui/slow");
    events.clear();
    cache().GetResource("ui/slow", Rec("S"));
    // Five time-outs of 8 frames are 40 frames; the 2 extra leave room for the fifth to be
    // noticed.
    Frames(5 * 8 + 2);
    EXPECT_EQ(web->Count(slow), 1);  // never abandoned
    // Five time-out messages with a single fetch: a time-out of the plain download is logged, but
    // the same download goes on.
    EXPECT_EQ(log->Errors("new WWW 等待"), 5);
    web->FinishAll(slow);
    Frames(2);
    EXPECT_EQ(events, std::vector<std::string>{"S:ui/slow:ok"});

    // Slow for five time-outs and then an error: no attempt follows.
    events.clear();
    const std::string late = FileUtils::FullPathForFile("ui/late");
    // Nothing is served at this address, so finishing the fetch yields an error.
    cache().GetResource("ui/late", Rec("L"));
    Frames(5 * 8 + 2);
    web->FinishAll(late);
    Frames(3);
    EXPECT_EQ(events, std::vector<std::string>{"L:ui/late:fail"});
    EXPECT_EQ(web->Count(late), 1);
    // Time-outs and errors share one counter. The five time-outs bring it to 5 and the error to 6,
    // which is over the limit of 5, so the load fails after its single fetch.
    EXPECT_EQ(log->Errors("多次重试new 也超时，或者失败===6==5"), 1);
}

TEST_F(Registry, WebRequestIsAbortedEveryTimeOutOffIOSThenThePlainDownloadTakesOver) {
    const std::string url = Serve("ui/a");
    cache().SetIsUseVantorWebRequest(true);
    binary().timeoutwaitSendFrameCountForVantorWebRequest = 5;
    cache().GetResource("ui/a", Rec("A"));
    // Five time-outs of 5 frames are 25; the 3 extra frames let the plain download start without
    // finishing it.
    Frames(5 * 5 + 3);
    int requests = 0, aborted = 0, downloads = 0;
    // A fetch carries either a web request or a plain download, and the pointer that is set tells
    // which.
    for (const auto& f : web->fetches) {
        requests += f.request ? 1 : 0;
        aborted += f.request && f.request->isAborted() ? 1 : 0;
        downloads += f.download ? 1 : 0;
    }
    EXPECT_EQ(requests, 5);
    // Unlike the plain download, a timed-out web request is aborted and sent again. After the
    // fifth the loader changes to the plain download, giving 5 requests and 1 download.
    EXPECT_EQ(aborted, 5);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(log->Errors("立即走 new WWW 方式===5==5"), 1);
    web->FinishAll(url);
    Frames(2);
    EXPECT_EQ(events, std::vector<std::string>{"A:ui/a:ok"});
}

TEST_F(Registry, WebRequestOnIOSIsWaitedForAsLongAsItTakes) {
    // The time-out behaviour of web requests depends on this global, so it is set before the
    // request is made.
    Framework::OSDef::RunOS = Framework::OSDef::IOS;
    const std::string url = Serve("ui/a");
    cache().SetIsUseVantorWebRequest(true);
    binary().timeoutwaitSendFrameCountForVantorWebRequest = 5;
    cache().GetResource("ui/a", Rec("A"));
    Frames(60);
    EXPECT_EQ(web->fetches.size(), 1u);
    // 60 frames at one time-out per 5 frames make 12 messages, all about the same request, which
    // is not aborted.
    EXPECT_EQ(log->Errors("yield www.Send 等待"), 12);
    web->FinishAll(url);
    Frames(2);
    EXPECT_EQ(events, std::vector<std::string>{"A:ui/a:ok"});
    EXPECT_TRUE(cache().GetResourceNoLoadIfNotExists("ui/a")->assetBundle());
}

TEST_F(Registry, WebRequestErrorsAndCacheKey) {
    cache().SetIsUseVantorWebRequest(true);
    const std::string url = Serve("ui/a");
    cache().GetResource("ui/a", Rec("A"));
    ASSERT_EQ(web->fetches.size(), 1u);
    // The error flag is set but the text is empty, so the log has to fall back on "isNetworkError"
    // as its message.
    web->fetches[0].request->Finish({}, "", true);  // a network error without text
    Serve(3);
    EXPECT_EQ(log->Errors("VantorWebRequest Failed ==，重send，====  Load resource [" + url + "] failed,errorMsg=isNetworkError"), 1);
    EXPECT_EQ(events, std::vector<std::string>{"A:ui/a:ok"});

    // With the cache on and a known hash the request goes through the cache under the bundle's
    // name with every '.' as '_' (the extension added once).
    const auto hash = engine::Hash128::Parse("00112233445566778899aabbccddeeff").value();
    InstallManifest({{"ui/main.panel.data", hash, {}}});
    auto& L = binary();
    // The hash is known here, but caching is still off, so the request has no cache key.
    EXPECT_FALSE(L.getVantorWebRequest("ui/main.panel", "u")->cacheKey());
    L.EnableVantorCachingSystem(true);
    auto request = L.getVantorWebRequest("ui/main.panel", "u");
    ASSERT_TRUE(request->cacheKey());
    // "ui/main.panel" first becomes "ui/main.panel.data", then its dots become underscores; the
    // slash stays.
    EXPECT_EQ(request->cacheKey()->name, "ui/main_panel_data");
    EXPECT_EQ(request->cacheKey()->hash, hash);
    // A name that already ends in the extension gives the same key, so both spellings share one
    // cache entry.
    EXPECT_EQ(L.getVantorWebRequest("ui/main.panel.data", "u")->cacheKey()->name, "ui/main_panel_data");
    // A bundle the manifest does not list has no hash, and without a hash no cache key is made
    // even with caching on.
    EXPECT_FALSE(L.getVantorWebRequest("ui/unlisted", "u")->cacheKey());
}

TEST_F(Registry, CacheOrDownloadWithoutABundleIsAFailure) {
    cache().SetIsUseLoadFromCacheOrDownload(true);
    const std::string url = FileUtils::FullPathForFile("ui/junk");
    // The fetch itself succeeds; the failure comes from the bytes not being a bundle.
    web->bodies[url] = restest::Bytes("not a bundle");
    cache().GetResource("ui/junk", Rec("J"));
    Serve(3);
    EXPECT_EQ(events, std::vector<std::string>{"J:ui/junk:fail"});
    // One fetch: this way of loading does not retry after such a failure.
    ASSERT_EQ(web->fetches.size(), 1u);
    EXPECT_TRUE(web->fetches[0].cacheOrDownload);
    EXPECT_EQ(log->Errors("Load resource [" + url + "] failed"), 1);
}

TEST_F(Registry, SafeModeStartsAtTheThirtiethDistinctAddress) {
    auto& L = binary();
    cache().SetLoaderConcurCount(3);
    cache().SetIsUseVantorWebRequest(true);
    cache().SetIsUseLoadFromCacheOrDownload(true);
    cache().SetAssetAsynPreloaderMaxLoadingCount(4);
    L.EnableVantorCachingSystem(true);
    // 87 calls but 29 different addresses. Repeats do not count, so the total stays one below the
    // limit of 30.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 29; ++i) L.settimeoutorerrorAssetDic("u" + std::to_string(i));
    }
    EXPECT_EQ(BundleBinaryLoader::MAX_CONCUR_COUNT, 3);
    EXPECT_TRUE(BundleBinaryLoader::USE_VANTOR_WEB_REQ);
    L.settimeoutorerrorAssetDic("u29");
    // The 30th address drops the loader to the most cautious settings: one fetch at a time, plain
    // downloads, no caching and one asset load at a time.
    EXPECT_EQ(BundleBinaryLoader::MAX_CONCUR_COUNT, 1);
    EXPECT_FALSE(BundleBinaryLoader::USE_VANTOR_WEB_REQ);
    EXPECT_FALSE(BundleBinaryLoader::USE_VANTOR_WWW_LOADFROMCACHE);
    EXPECT_FALSE(L.supportVantorCachingSystem());
    EXPECT_EQ(cache().assetAsyncLoader()->MaxLoadingCount, 1);
    EXPECT_EQ(log->Errors("错误次数去到上限 [30] 个资源出现异常"), 1);
    // The switch happens once. A concurrency set afterwards is kept, and the 31st address neither
    // resets it nor logs again.
    cache().SetLoaderConcurCount(2);
    L.settimeoutorerrorAssetDic("u30");
    EXPECT_EQ(BundleBinaryLoader::MAX_CONCUR_COUNT, 2);
    EXPECT_EQ(log->Errors("错误次数去到上限"), 1);

    // A fetch that fails for good counts its address once.
    const auto before = L.FailedAddressCount();
    cache().GetResource("ui/missing", Rec("M"));
    Serve(6);
    // The repeated attempts of one load share an address, so together they add 1.
    EXPECT_EQ(L.FailedAddressCount(), before + 1);
}

TEST_F(Registry, NoFetchStartsWhileTheConcurrencyIsZero) {
    // Zero is a valid setting that holds new requests in the queue.
    cache().SetLoaderConcurCount(0);
    Serve("ui/a");
    cache().GetResource("ui/a", Rec("A"));
    cache().GetResource("ui/b", Rec("B"));
    Frames(3);
    EXPECT_TRUE(web->fetches.empty());
    EXPECT_EQ(binary().QueuedCount(), 2u);
    // Queued requests do not count as loading; just fetches that have started do.
    EXPECT_FALSE(cache().IsInLoading());
}

TEST_F(Registry, AThrowingListenerIsLoggedAndTheNextStillRuns) {
    Serve("ui/a");
    cache().GetResource("ui/a", Handler(&tags_["bad"], [](ResPtr) { throw std::runtime_error("listener broke"); }));
    cache().GetResource("ui/a", Rec("good"));
    Serve(3);
    EXPECT_EQ(events, std::vector<std::string>{"good:ui/a:ok"});
    // The exception is caught around the single listener, so it cannot stop the rest of the list;
    // the log names the path and the exception's text.
    EXPECT_EQ(log->Errors("Resource Handle Error=====>ui/a@listener broke@"), 1);
}

TEST_F(Registry, RemoveListenerTakesTheMostRecentEqualOne) {
    Serve("ui/a");
    // Handlers compare by target object and method, so `x` and `y` are different listeners
    // although both use Counter::On.
    struct Counter {
        int calls = 0;
        void On(ResPtr) { ++calls; }
    } x, y;
    auto res = cache().GetResource("ui/a", Handler(&x, &Counter::On));
    cache().GetResource("ui/a", Handler(&y, &Counter::On));
    cache().GetResource("ui/a", Handler(&x, &Counter::On));
    cache().RemoveListener("ui/a", Handler(&x, &Counter::On));
    // The list was x, y, x; removing one x leaves two entries, so one call removes one
    // registration and not all equal ones.
    EXPECT_EQ(cache().ListenerCount(res), 2u);
    // An unknown, empty or null path is ignored: none of these calls throws or touches the
    // listeners of ui/a.
    cache().RemoveListener("ui/nosuch", Handler(&x, &Counter::On));
    cache().RemoveListener("", Handler(&x, &Counter::On));
    cache().RemoveListener("ui/a", std::nullopt);
    Serve(3);
    EXPECT_EQ(x.calls, 1);
    EXPECT_EQ(y.calls, 1);
}

TEST_F(Registry, DestroyUnusedResourcesOverAChainInSeveralPasses) {
    InstallManifest({{"ui/a.data", {}, {"ui/b.data"}}, {"ui/b.data", {}, {"ui/c.data"}}, {"ui/c.data", {}, {}}});
    Serve("ui/a");
    Serve("ui/b");
    Serve("ui/c");
    // Requested deepest first, so each pass frees only the one whose holder went in the pass before.
    cache().GetResource("ui/c", Rec("C"));
    cache().GetResource("ui/b", Rec("B"));
    auto a = cache().GetResource("ui/a", Rec("A"));
    Serve(4);
    // The hold on A protects the whole chain, since A holds B and B holds C.
    a->Retain();  // a caller holds A: nothing goes
    cache().DestroyUnusedResources();
    EXPECT_EQ(cache().Count(), 3u);
    // The two numbers are resources destroyed and passes made: a single pass that frees nothing
    // ends the search.
    EXPECT_EQ(log->Infos("DestroyUnusedResources:0,1,time=,paths:"), 1);
    a->Release();
    cache().DestroyUnusedResources();
    EXPECT_EQ(cache().Count(), 0u);
    // Pass 1 frees A, which releases B; pass 2 frees B, which releases C; pass 3 frees C; pass 4
    // finds nothing and stops. Hence 3 destroyed in 4 passes.
    EXPECT_EQ(log->Infos("DestroyUnusedResources:3,4,time=,paths:"), 1);
    // The shared_ptr keeps the object itself readable after the registry has destroyed the
    // resource.
    EXPECT_TRUE(a->IsDestroy());
    // A path requested again after its resource went gets a new resource and a new load.
    const int fetchesBefore = static_cast<int>(web->fetches.size());
    auto again = cache().GetResource("ui/c", Rec("C2"));
    EXPECT_NE(again, a);
    EXPECT_EQ(static_cast<int>(web->fetches.size()), fetchesBefore + 1);
}

TEST_F(Registry, DestroyUnusedResourcesAlsoUnloadsTheAssetsNothingHolds) {
    Serve("ui/a");
    Serve("ui/b");
    auto a = cache().GetResource("ui/a", Rec("A"));
    auto b = cache().GetResource("ui/b", Rec("B"));
    Serve(4);
    ASSERT_TRUE(a->IsSuccess() && b->IsSuccess());
    a->Retain();
    // One-asset bundles: the asset is cached and the bundles' data released (their assets stay).
    engine::Ref<engine::Object> assetA = a->GetMainAsset();
    engine::Ref<engine::Object> assetB = b->GetMainAsset();
    ASSERT_TRUE(assetA && assetB && a->bytesUnloaded());
    // An asset nobody holds at all (a handle would keep it, so it is looked for by name).
    engine::AssetStore::Add(std::make_unique<engine::TextAsset>("stray", std::vector<std::uint8_t>{'x'}));
    auto strayLives = [] {
        for (const auto& t : engine::AssetStore::FindAll<engine::TextAsset>()) {
            if (t->GetName() == "stray") return true;
        }
        return false;
    };
    ASSERT_TRUE(strayLives());
    // The test's own handle to B's asset would keep it alive, so it is dropped before the cleanup;
    // `assetA` is kept for the checks below.
    assetB.Reset();
    // Counted with the stray asset added and nothing destroyed yet, so the difference at the end
    // is exactly what the cleanup removed.
    const std::size_t before = engine::AssetStore::Count();

    cache().DestroyUnusedResources();
    EXPECT_EQ(cache().Count(), 1u);
    // One resource, b, goes in the first pass and the second finds nothing more.
    EXPECT_EQ(log->Infos("DestroyUnusedResources:1,2,time=,paths:"), 1);
    EXPECT_FALSE(strayLives());
    EXPECT_TRUE(assetA) << "the held resource keeps its asset";
    EXPECT_EQ(a->GetMainAsset(), assetA);
    // The registry's reference plus the Retain above.
    EXPECT_EQ(a->RefCount(), 2);
    // b's bundle and asset and the stray asset went; a's bundle object and asset stay.
    EXPECT_EQ(engine::AssetStore::Count(), before - 3);
}

TEST_F(Registry, DestroyResourceKeepsHeldOrLoadingOnes) {
    Serve("ui/a");
    auto a = cache().GetResource("ui/a", Rec("A"));
    Serve(3);
    a->Retain();
    // With a RefCount of 2 the request is refused and logged, and the resource stays in the
    // registry.
    cache().DestroyResource(a);
    EXPECT_EQ(log->Errors("DestroyResource[resPath=ui/a],RefCount>1."), 1);
    EXPECT_EQ(cache().GetResourceNoLoadIfNotExists("ui/a"), a);
    a->Release();
    // After Release the registry's reference is the last one, so destruction by path goes through.
    cache().DestroyResource(std::optional<std::string>("ui/a"));
    EXPECT_FALSE(cache().GetResourceNoLoadIfNotExists("ui/a"));
    EXPECT_TRUE(a->IsDestroy());

    // While loading: the listeners go, the load goes on, nobody is told.
    events.clear();
    Serve("ui/b");
    auto b = cache().GetResource("ui/b", Rec("B"));
    cache().DestroyResource(b);
    EXPECT_EQ(cache().GetResourceNoLoadIfNotExists("ui/b"), b);
    Serve(3);
    EXPECT_TRUE(events.empty());
    // The load finished normally and the resource stays usable, although its listener was dropped.
    EXPECT_TRUE(b->IsSuccess());
}

TEST_F(Registry, LookupsAndBadPaths) {
    EXPECT_FALSE(cache().GetResourceNoLoadIfNotExists("ui/a"));
    EXPECT_FALSE(cache().GetResourceNoLoadIfNotExists(""));
    EXPECT_FALSE(cache().GetResourceNoLoadIfNotExists(std::nullopt));
    EXPECT_EQ(cache().Count(), 0u);
    // A lookup with a null path just returns nothing, but a load request with one logs an error
    // and throws. The registry must be left without an entry for it.
    EXPECT_THROW(cache().GetResource(std::nullopt, Rec("x")), std::invalid_argument);
    EXPECT_EQ(log->Errors("[resPath=], resource path is empty!"), 1);
    EXPECT_EQ(cache().Count(), 0u);
}

TEST_F(Registry, NonBundleResourcesFinishWhenTheirFetchEnds) {
    const std::string bundle = Serve("ui/a");
    // The address depends on the resource type, so the body has to be stored under the TEXT
    // address to be found by the request below.
    const std::string text = FileUtils::FullPathForFile("cfg/a.txt", Framework::ResourceType::TEXT);
    web->bodies[text] = restest::Bytes("hello");
    cache().SetLoaderConcurCount(2);
    cache().GetResource("ui/a", Rec("A"));
    auto t = cache().GetResource("cfg/a.txt", Rec("T"), Framework::ResourceType::TEXT);
    Frame();
    web->FinishAll(text);
    Frames(2);
    // T is reported while A, requested earlier, is still pending: reporting in request order
    // applies to bundles and does not hold back other types.
    EXPECT_EQ(events, std::vector<std::string>{"T:cfg/a.txt:ok"});
    EXPECT_EQ(t->GetText(), "hello");
    web->FinishAll(bundle);
    Frames(2);
    EXPECT_EQ(events.back(), "A:ui/a:ok");
}

TEST_F(Registry, DumpWritesTheTableToTheResourceLog) {
    Serve("ui/b");
    Serve("ui/a");
    cache().GetResource("ui/b", Rec("B"));
    cache().GetResource("ui/a", Rec("A"));
    Serve(4);
    cache().Dump(std::string("Main"));
    // The pattern is turned to lower case before matching, which is why the log shows ui/a.
    cache().DumpWithPattern("UI/A");
    const std::string text = Framework::CLogger::resRecorder().GetContent();
    EXPECT_NE(text.find("Scene:Main\n"), std::string::npos);
    EXPECT_NE(text.find("----Dump all resources[2] ----"), std::string::npos);
    // The table is sorted by path, since ui/b was requested first; loaded without preload, both
    // bundles still have their data.
    EXPECT_NE(text.find("ui/a[refCount=1,bytesUnloaded=False]\nui/b[refCount=1,bytesUnloaded=False]\n"), std::string::npos);
    EXPECT_NE(text.find("----Dump resources[pattern=ui/a] ----"), std::string::npos);
}

// From a resource server, a bundle is used only when it is the one the main manifest names.
TEST_F(Registry, RemoteBundlesAreCheckedAgainstTheMainManifest) {
    SetMode(ResourceLoadMode::RemoteAssetBundle);
    ASSERT_TRUE(FileUtils::SetRemoteResRootPath("https://cdn.example.com/res"));
    // Genuine and altered builds of the same bundles.
    const fs::path src = dir / "src";
    restest::WriteText(src / "ui/login/panel.txt", "genuine");
    restest::WriteText(src / "fx/common/glow.txt", "glow");
    restest::WriteText(src / "bundles.json", R"({"bundles": [{"name": "fx/common", "assets": ["fx/common"]},
        {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["fx/common"]}]})");
    kivpack::BuildOptions options;
    options.src = src;
    options.out = dir / "good/Android";
    const auto good = kivpack::BuildBundles(options);
    ASSERT_TRUE(good.ok) << good.error;
    // Just the panel text changes, so in the second build ui/login has the same name but different
    // content.
    restest::WriteText(src / "ui/login/panel.txt", "altered");
    // A separate output folder keeps the first build's files intact, as both sets are served
    // below.
    options.out = dir / "evil/Android";
    const auto evil = kivpack::BuildBundles(options);
    ASSERT_TRUE(evil.ok) << evil.error;

    // Before the manifest nothing from the server passes.
    const std::string common = "https://cdn.example.com/res/Android/fx/common.data";
    web->bodies[common] = restest::ReadBytes(good.bundles[0].file);
    cache().GetResource("fx/common", Rec("early"));
    Serve(8);
    // Without a manifest there is no hash to compare with, and a bundle from the server is then
    // refused, not accepted unchecked.
    EXPECT_EQ(events, std::vector<std::string>{"early:fx/common:fail"});
    EXPECT_GE(log->Errors("refused: no hash is known"), 1);

    // The manifest is read from the package, never from the server.
    const std::string manifestUrl = "jar:file://" + FileUtils::PackageResRootPath() + "Android.data";
    web->bodies[manifestUrl] = restest::ReadBytes(good.manifestFile);
    cache().LoadMainManifest("Android");
    Serve(3);
    ASSERT_TRUE(AssetBundleDependency::Instance().MainManifest());
    EXPECT_EQ(web->Count("https://cdn.example.com/res/Android/Android.data"), 0);

    // An altered ui/login is refused; its genuine dependency is taken.
    events.clear();
    web->bodies["https://cdn.example.com/res/Android/ui/login.data"] = restest::ReadBytes(evil.bundles[1].file);
    cache().GetResource("ui/login", Rec("L"));
    Serve(8);
    EXPECT_EQ(events, std::vector<std::string>{"L:ui/login:fail"});
    // The early failure of fx/common was not kept, so this request loaded it anew, and with the
    // manifest present its hash matches.
    EXPECT_TRUE(cache().GetResourceNoLoadIfNotExists("fx/common")->IsSuccess());
    EXPECT_GE(log->Errors("differs from the manifest"), 1);

    // The genuine file passes.
    events.clear();
    web->bodies["https://cdn.example.com/res/Android/ui/login.data"] = restest::ReadBytes(good.bundles[1].file);
    // The refused ui/login was removed from the registry, so the same path is fetched again and
    // gets the replaced body.
    auto login = cache().GetResource("ui/login", Rec("L"));
    Serve(4);
    EXPECT_EQ(events, std::vector<std::string>{"L:ui/login:ok"});
    EXPECT_TRUE(login->GetMainAsset());
}

TEST_F(Registry, PathsMapToTheCurrentLanguagesVariant) {
    auto& lang = Framework::LanguageMgr::Instance();
    // A map line is a path, a colon and the languages that have their own variant, separated by
    // '|'.
    lang.OnLoaded(true, "ui/a:ko|tw\n");
    lang.SetCurLanguageTypeName("ko");
    const std::string url = Serve("language/ko/ui/a");
    auto res = cache().GetResource("ui/a", Rec("A"));
    EXPECT_EQ(res->RealPath(), "language/ko/ui/a");
    EXPECT_EQ(res->ResPath(), "ui/a");
    // The registry finds the resource by the plain path as well, so callers need not know about
    // the variant.
    EXPECT_EQ(cache().GetResourceNoLoadIfNotExists("ui/a"), res);
    Serve(3);
    EXPECT_EQ(events, std::vector<std::string>{"A:language/ko/ui/a:ok"});
    EXPECT_EQ(web->Count(url), 1);
    // The language manager is a singleton, so its language and map are put back to keep later
    // tests on plain paths.
    lang.SetCurLanguageTypeName("zh");
    lang.OnLoaded(false, {});
}

// The language map reads its file as a text resource through the registry.
TEST_F(Registry, TheLanguageMapLoadsThroughTheRegistry) {
    const std::string url = FileUtils::FullPathForFile("cfg/langmap.txt", Framework::ResourceType::TEXT);
    web->bodies[url] = restest::Bytes("ui/b:jp\n");
    auto& lang = Framework::LanguageMgr::Instance();
    lang.Init("cfg/langmap.txt", nullptr, nullptr);
    // Init just requests the file; the map is filled when the text resource is reported, so the
    // lookup has to come after these frames.
    Serve(3);
    lang.SetCurLanguageTypeName("jp");
    EXPECT_EQ(lang.GetGameAssetPathCurLanguage("ui/b"), "language/jp/ui/b");
    lang.SetCurLanguageTypeName("zh");
    lang.OnLoaded(false, {});
}

}  // namespace
