// URL pictures from a real HTTP server on 127.0.0.1: decoding by kind, the download queue, the
// reference counts and the failure paths.
#include <gtest/gtest.h>
#include <httplib.h>

#include <gif_lib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/SceneObject.h"
#include "resources/ResTestSupport.h"
#include "support/HttpTestServer.h"
#include "resources/WWWImageCache.h"

// The test server's library is built without ThreadSanitizer, so the sanitizer cannot see the
// synchronisation inside it and reports its worker threads' shared buffers; none of it is the
// client's code.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using namespace std::chrono_literals;
using Framework::WWWImageCache;
using Framework::WWWImageResource;
using ResPtr = std::shared_ptr<WWWImageResource>;

// Fills a picture with one colour and marks pixel (0, 0) green, so that a decoded copy turned
// upside down or mirrored can be told from a correct one.
std::vector<std::uint8_t> EncodedTexture(int w, int h, engine::Color color, bool jpeg) {
    engine::Texture2D tex(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) tex.SetPixel(x, y, color);
    }
    tex.SetPixel(0, 0, engine::Color{0, 1, 0, 1});
    return jpeg ? tex.EncodeToJPG(95) : tex.EncodeToPNG();
}

// The giflib output hook. UserData is the vector given to EGifOpen, and returning the full size
// reports success; giflib takes a smaller number as a failed write.
int WriteToVector(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// A 4 x 2 animation: frame one is red, placed at x 1..3, with its lower-right pixel transparent;
// frame two is blue all over.
std::vector<std::uint8_t> TwoFrameGif() {
    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, &WriteToVector, &err);
    EXPECT_NE(gif, nullptr);
    // The graphics control extensions written below belong to GIF89a. The version goes out with
    // the screen descriptor, so it has to be set before that call.
    EGifSetGifVersion(gif, true);
    GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
    // giflib accepts only colour counts that are powers of two, hence the fourth entry. The screen
    // descriptor takes its own copy of the map, so this one is freed separately at the end.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, 4, 2, 2, 0, map);
    auto frame = [&](int left, int width, std::vector<GifPixelType> rows, int transparent) {
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 10, transparent};
        GifByteType ext[4];
        const auto len = EGifGCBToExtension(&gcb, ext);
        // A graphics control extension applies to the image that follows it, so it must be written
        // before the image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
        EGifPutImageDesc(gif, left, 0, width, 2, false, nullptr);
        // Rows go out from the top down: for width 3, row 1 starts at index 3 of `rows`.
        for (int row = 0; row < 2; ++row) EGifPutLine(gif, rows.data() + row * width, width);
    };
    // Row 0 is 0,0,0 and row 1 is 0,0,3. Index 3 is declared transparent, which clears only the
    // lower-right pixel.
    frame(1, 3, {0, 0, 0, 0, 0, 3}, 3);
    frame(0, 4, {1, 1, 1, 1, 1, 1, 1, 1}, NO_TRANSPARENT_COLOR);
    // Closing writes the trailer and frees the handle, so `out` is a complete file only from here
    // on.
    EXPECT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

// The server: pictures of each kind, failures, and gated answers that wait until released.
class ImageServer {
public:
    ImageServer() : png_(EncodedTexture(3, 2, {1, 0, 0, 1}, false)), jpg_(EncodedTexture(8, 4, {0, 0, 1, 1}, true)), gif_(TwoFrameGif()) {
        Serve("/img.png", png_, "image/png");
        Serve("/img.jpg", jpg_, "image/jpeg");
        // The odd capitals are deliberate input: the picture must still be recognised as a GIF.
        Serve("/anim.gif", gif_, "Image/GIF");
        const std::string notGif = "GIF89a but nothing after it";
        // The type carries a parameter and the body has a valid signature with no usable data
        // after it, so the request reaches the GIF decoder and fails there.
        Serve("/broken.gif", {notGif.begin(), notGif.end()}, "image/gif; charset=binary");
        const std::string text = "<html>not a picture</html>";
        Serve("/page.html", {text.begin(), text.end()}, "text/html");
        server_.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.status = 404;
            res.set_content("no such picture", "text/plain");
        });
        server_.Get(R"(/gate/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The hit is counted before the lock below is taken. Count locks the same mutex, which
            // is not recursive, so calling it later would deadlock.
            Count(req.path);
            const int id = std::stoi(req.matches[1]);
            std::unique_lock lock(mutex_);
            // The wait of 20 s is longer than the 15 s the tests pump frames for, so a gate left
            // shut does not open by itself during one such wait. The predicate also covers a gate
            // that was opened before the request came.
            cv_.wait_for(lock, 20s, [&] { return all_ || released_.count(id) != 0; });
            res.set_content(std::string(png_.begin(), png_.end()), "image/png");
        });
        // Started last, when all routes are registered and the pictures they serve exist.
        port_ = kivtest::StartHttpServer(server_, thread_);
    }
    // Opens all gates before stopping, as a worker still waiting at one would hold up the
    // shutdown. The server is stopped here, before the mutex and the maps used by its handlers are
    // destroyed.
    ~ImageServer() {
        {
            std::lock_guard lock(mutex_);
            all_ = true;
        }
        cv_.notify_all();
        kivtest::StopHttpServer(server_, thread_);
    }

    std::string Url(const std::string& path) const { return kivtest::HttpUrl(port_, path); }
    // A gate stays open for good, so it may be opened before its request arrives, and a repeated
    // request passes straight through.
    void Open(int gate) {
        {
            std::lock_guard lock(mutex_);
            released_.insert(gate);
        }
        cv_.notify_all();
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        // An unknown path is inserted with 0, so asking about a URL that was not requested is
        // fine.
        return hits_[path];
    }

private:
    // Runs on the server's worker threads while the test reads the counts, hence the lock.
    void Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++hits_[path];
    }
    void Serve(const std::string& path, std::vector<std::uint8_t> body, std::string type) {
        // The handler keeps its own copy of the body, so the vector passed in may go away.
        server_.Get(path, [this, body = std::string(body.begin(), body.end()), type](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content(body, type);
        });
    }

    std::vector<std::uint8_t> png_, jpg_, gif_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::set<int> released_;
    bool all_ = false;
    std::map<std::string, int> hits_;
};

// The server is a member, so it starts before SetUp and stops after TearDown; the cache never
// outlives it. Each test gets a new server with its hit counts at zero.
class WWWImageCacheTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        restest::ResourceTest::SetUp();
        WWWImageCache::MAX_CONCUR_COUNT = 3;
        engine::SceneObject::Create("KIVStarter")->AddComponent<WWWImageCache>();
        cache = WWWImageCache::Instance();
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override {
        // The limit is static and one test lowers it to 1, so it is put back for whatever runs
        // next.
        WWWImageCache::MAX_CONCUR_COUNT = 3;
        restest::ResourceTest::TearDown();
    }

    // Frames until `done` holds, giving the request thread real time between them.
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = 15s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool Ends(const ResPtr& res) {
        // A failed download is done too, so callers check IsSuccess separately.
        return FramesUntil([&] { return res->IsDone(); });
    }

    // A handler that notes the URL of every resource it is called with.
    WWWImageCache::LoadHandler Recorder(const std::string& tag) {
        return WWWImageCache::LoadHandler(&calls, [this, tag](const ResPtr& res) { calls.push_back(tag + ":" + res->url()); });
    }

    // Four bytes per pixel with alpha last. For (3, 1) in a 4 x 2 picture that is (1 * 4 + 3) * 4
    // + 3 = 31, the last of its 32 bytes.
    static std::uint8_t Alpha(const engine::Texture2D& tex, int x, int y) { return tex.GetRawTextureData()[(y * tex.width() + x) * 4 + 3]; }
    static std::array<int, 3> Rgb(const engine::Texture2D& tex, int x, int y) {
        const auto& d = tex.GetRawTextureData();
        const std::size_t o = (static_cast<std::size_t>(y) * tex.width() + x) * 4;
        return {d[o], d[o + 1], d[o + 2]};
    }

    ImageServer server;
    WWWImageCache* cache = nullptr;
    std::vector<std::string> calls;
};

TEST_F(WWWImageCacheTest, PicturesOfEachKindArriveAsTextures) {
    const auto png = cache->GetResource(server.Url("/img.png"), Recorder("h"));
    const auto jpg = cache->GetResource(server.Url("/img.jpg"), Recorder("h"));
    const auto gif = cache->GetResource(server.Url("/anim.gif"), Recorder("h"));
    ASSERT_TRUE(FramesUntil([&] { return png->IsDone() && jpg->IsDone() && gif->IsDone(); }));
    EXPECT_EQ(calls.size(), 3u);

    for (const auto& res : {png, jpg, gif}) {
        SCOPED_TRACE(res->url());
        EXPECT_TRUE(res->IsSuccess()) << res->ErrorText();
        // The cache's own reference is the only one left; those held for downloading have been
        // given back.
        EXPECT_EQ(res->RefCount(), 1);
        ASSERT_TRUE(res->tex2D());
    }
    EXPECT_EQ(png->tex2D()->width(), 3);
    EXPECT_EQ(png->tex2D()->height(), 2);
    // The green mark is still at (0, 0), so the rows were not flipped on the way.
    EXPECT_EQ(Rgb(*png->tex2D(), 0, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Rgb(*png->tex2D(), 2, 1), (std::array<int, 3>{255, 0, 0}));
    // JPEG is lossy, so only the size is compared and no exact colours.
    EXPECT_EQ(jpg->tex2D()->width(), 8);
    EXPECT_EQ(jpg->tex2D()->height(), 4);

    // The GIF came with "Image/GIF": its first frame only, on the logical screen, rows bottom-up.
    const auto& frame = *gif->tex2D();
    // The first frame is 3 wide; a width of 4 shows that the texture has the size of the logical
    // screen. The frame starts at x 1, so its lower-right pixel lands at 1 + 2 = 3 in the bottom
    // row, which is y 0.
    ASSERT_EQ(frame.width(), 4);
    ASSERT_EQ(frame.height(), 2);
    EXPECT_EQ(Alpha(frame, 0, 0), 0);  // not covered by the frame
    EXPECT_EQ(Alpha(frame, 0, 1), 0);
    EXPECT_EQ(Alpha(frame, 3, 0), 0);  // the frame's transparent pixel (its lower right)
    EXPECT_EQ(Rgb(frame, 1, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Rgb(frame, 3, 1), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Alpha(frame, 3, 1), 255);
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(WWWImageCacheTest, AtMostThreeDownloadsRunInRequestOrder) {
    // Lowered so that the 10 frames run below are enough to bring up the stall message for each of
    // the three gated downloads.
    cache->timeoutwaitSendFrameCount = 5;
    std::vector<ResPtr> res;
    for (int i = 1; i <= 4; ++i) res.push_back(cache->GetResource(server.Url("/gate/" + std::to_string(i)), Recorder("h")));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(cache->IsLoading(res[i]));
    EXPECT_FALSE(cache->IsLoading(res[3]));
    EXPECT_EQ(res[3]->RefCount(), 2);  // the cache's and the queue's

    // IsLoading turns true before the server sees anything, so this waits for all three requests
    // to arrive. Only then does zero hits on gate 4 mean that it was held back.
    ASSERT_TRUE(FramesUntil([&] { return server.Hits("/gate/1") + server.Hits("/gate/2") + server.Hits("/gate/3") == 3; }));
    Frames(10);
    EXPECT_EQ(server.Hits("/gate/4"), 0);
    EXPECT_FALSE(cache->IsLoading(res[3]));
    // A stalled download is only warned about, never given up.
    EXPECT_GE(log->Errors("WWWImage new WWW 等待5帧 还未完毕"), 3);
    EXPECT_TRUE(calls.empty());

    // Opening the second gate first shows that any finished download frees a slot, not just the
    // oldest. Request 4 must be loading by the time this one is seen as done.
    server.Open(2);
    ASSERT_TRUE(Ends(res[1]));
    EXPECT_TRUE(cache->IsLoading(res[3]));
    EXPECT_EQ(calls, std::vector<std::string>{"h:" + server.Url("/gate/2")});
    server.Open(1), server.Open(3), server.Open(4);
    ASSERT_TRUE(FramesUntil([&] { return calls.size() == 4; }));
    for (const auto& r : res) EXPECT_TRUE(r->IsSuccess());
}

TEST_F(WWWImageCacheTest, OneDownloadPerUrlAndFinishedUrlsAnswerAtOnce) {
    const std::string url = server.Url("/img.png");
    const auto first = cache->GetResource(url, Recorder("a"));
    const auto second = cache->GetResource(url, Recorder("b"));
    const auto third = cache->GetResource(url);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    // Three requests still give two references, the cache's and the download's: callers are not
    // counted unless they retain the resource themselves.
    EXPECT_EQ(first->RefCount(), 2);
    ASSERT_TRUE(Ends(first));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:" + url, "b:" + url}));
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(server.Hits("/img.png"), 1);

    // Already finished: the handler runs inside GetResource.
    calls.clear();
    EXPECT_EQ(cache->GetResource(url, Recorder("c")), first);
    EXPECT_EQ(calls, std::vector<std::string>{"c:" + url});
    EXPECT_EQ(first->RefCount(), 1);
}

TEST_F(WWWImageCacheTest, FailuresReachTheHandlersAndAreDroppedForANewTry) {
    struct Case {
        std::string path;
        std::string error;   // part of ErrorText
        std::string logged;  // part of the error line
    };
    const Case cases[] = {
        {"/missing", "404", "] failed === error ===HTTP/1.1 404"},
        {"/broken.gif", "Gif texture get error.", "Gif texture get error."},
        {"/page.html", "failed : ", "/page.html] failed : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The log lines of one case must not count for the next.
        log->Clear();
        calls.clear();
        const std::string url = server.Url(c.path);
        bool sawFailure = false;
        const auto res = cache->GetResource(url, WWWImageCache::LoadHandler(&sawFailure, [&](const ResPtr& r) {
            // The state is sampled inside the handler: the resource is already failed but not yet
            // destroyed, so a handler can still read its error.
            sawFailure = r->IsDone() && !r->IsSuccess() && !r->IsDestroy();
        }));
        ASSERT_TRUE(Ends(res));
        EXPECT_TRUE(sawFailure);
        EXPECT_NE(res->ErrorText().find(c.error), std::string::npos) << res->ErrorText();
        EXPECT_FALSE(res->tex2D());
        EXPECT_GE(log->Errors(c.logged), 1);
        // Destroyed after its handlers ran: the next request downloads again.
        EXPECT_TRUE(res->IsDestroy());
        const auto again = cache->GetResource(url);
        // `res` is still held here, so its address cannot be reused and a different pointer means
        // a new resource.
        EXPECT_NE(again, res);
        ASSERT_TRUE(Ends(again));
        EXPECT_EQ(server.Hits(c.path), 2);
    }

    // A URL that is empty is logged and fails like any other.
    log->Clear();
    // The error line appears inside the call, but the failure itself arrives through frames as
    // with other URLs.
    const auto empty = cache->GetResource("");
    EXPECT_EQ(log->Errors("[url=], www image path is empty!"), 1);
    ASSERT_TRUE(Ends(empty));
    EXPECT_FALSE(empty->IsSuccess());
}

TEST_F(WWWImageCacheTest, HandlersListenersAndThrowingHandlers) {
    const std::string url = server.Url("/img.png");
    // Kept in a variable because the same handler is registered twice and then passed to
    // RemoveListener.
    const auto a = Recorder("a");
    const auto res = cache->GetResource(url, a);
    cache->GetResource(url, WWWImageCache::LoadHandler(&calls, [](const ResPtr&) { throw std::runtime_error("boom"); }));
    cache->GetResource(url, Recorder("b"));
    cache->GetResource(url, a);
    // The order was a, throwing, b, a. Without the first a, the calls run throwing, b, a, which
    // gives the expected "b" then "a".
    cache->RemoveListener(url, a);  // the first of the two
    // An empty or unknown URL has no handlers to remove, and the call must leave the other lists
    // alone.
    cache->RemoveListener("", a);
    cache->RemoveListener(server.Url("/unknown"), a);
    ASSERT_TRUE(Ends(res));
    EXPECT_EQ(calls, (std::vector<std::string>{"b:" + url, "a:" + url}));
    EXPECT_EQ(log->Errors("WWWImageResource Handle Error=====>" + url + "@boom@"), 1);
    // A handler that throws neither stops the ones after it nor turns the download into a failure.
    EXPECT_TRUE(res->IsSuccess());
}

TEST_F(WWWImageCacheTest, DestroyKeepsWhatIsHeldAndWhatIsDownloading) {
    // Finished and retained by a user: kept, with an error line.
    const std::string url = server.Url("/img.png");
    const auto held = cache->GetResource(url);
    ASSERT_TRUE(Ends(held));
    // This raises the count from the cache's 1 to 2, and above 1 the resource counts as in use:
    // DestroyResource refuses with an error line, and DestroyUnusedResources passes over it.
    held->Retain();
    cache->DestroyResource(url);
    EXPECT_EQ(log->Errors("DestroyWWWImageResource[url=" + url + "],RefCount>1."), 1);
    EXPECT_FALSE(held->IsDestroy());
    cache->DestroyUnusedResources();
    EXPECT_FALSE(held->IsDestroy());
    held->Release();
    // The reference is taken while the picture exists, so it can show afterwards that the texture
    // was destroyed along with its resource.
    const engine::Ref<engine::Texture2D> tex = held->tex2D();
    cache->DestroyUnusedResources();
    EXPECT_TRUE(held->IsDestroy());
    EXPECT_FALSE(tex);  // the picture goes with it
    EXPECT_NE(cache->GetResource(url), held);

    // Destroyed while downloading: the handlers are dropped, the download ends normally and the
    // resource stays until it is unused.
    const auto running = cache->GetResource(server.Url("/gate/1"), Recorder("never"));
    cache->DestroyResource(running);
    EXPECT_FALSE(running->IsDestroy());
    EXPECT_TRUE(cache->IsLoading(running));
    server.Open(1);
    ASSERT_TRUE(Ends(running));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(running->RefCount(), 1);
    // The finished resource stayed in the cache, so the same object comes back and no new download
    // starts.
    EXPECT_EQ(cache->GetResource(server.Url("/gate/1")), running);
    cache->DestroyUnusedResources();
    EXPECT_TRUE(running->IsDestroy());

    // Destroyed while queued: out of the queue, never downloaded.
    WWWImageCache::MAX_CONCUR_COUNT = 1;
    const auto busy = cache->GetResource(server.Url("/gate/2"));
    const auto queued = cache->GetResource(server.Url("/gate/3"), Recorder("never"));
    EXPECT_FALSE(cache->IsLoading(queued));
    cache->DestroyResource(queued);
    EXPECT_TRUE(queued->IsDestroy());
    // Leaving the queue gave back the queue's reference, down from 2.
    EXPECT_EQ(queued->RefCount(), 1);
    server.Open(2), server.Open(3);
    ASSERT_TRUE(Ends(busy));
    // These frames come after the slot is free, so a request wrongly left in the queue would have
    // time to start and show up in the hit count.
    Frames(20);
    EXPECT_EQ(server.Hits("/gate/3"), 0);
    EXPECT_FALSE(queued->IsDone());
    EXPECT_TRUE(calls.empty());
}

}  // namespace
