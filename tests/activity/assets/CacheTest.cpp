// The module cache and its download loader over a real HTTP server: the queue, its callbacks and
// retries, pause, the https upgrade and a clear during a request; group downloads checked against
// their digests and recorded; plain-asset names; cookies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "activity/CacheLoader.h"
#include "activity/CachedFileMd5Helper.h"
#include "activity/CookieHelper.h"
#include "AssetTestSupport.h"

namespace activity_asset_test {
namespace {

namespace fs = std::filesystem;

// These tests follow a URL from the cache's entry points through the loader's queue to a file on
// disk and, for group assets, to a record of its digest. The fixture initialises the cache, keeps
// its loader at hand and sorts status messages from progress numbers. Callbacks store their result
// in locals while frames are run until it arrives, and the server's hit counts then tell a real
// download from an answer out of the cache. Some cases block a path with a folder or replace the
// record file to reach the failure branches. The last cases cover file names and cookies, which
// need no request.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ModuleCache : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        CacheManager::Initialize();
        loader = CacheManager::Loader();
        ASSERT_NE(loader, nullptr);
        CacheManager::SetProgramAssetProgressCallback(
            [this](const CacheLoader::StatusMessage& m) {
                // Progress messages carry a number and go to their own list. The others become
                // "type:name", such as "assetLoadStart:g", so a test can compare the exact
                // sequence.
                if (m.at("type") == "assetLoadProgress") {
                    progress.push_back(std::stoi(m.at("progress")));
                } else {
                    status.push_back(m.at("type") + ":" + m.at("name"));
                }
            });
    }
    // Loads the group; the callback's ok once it came.
    std::optional<bool> LoadGroup(const std::string& group, const CacheLoader::AssetInfoList& list) {
        // The result stays empty if the frames run out. A test that expects false therefore fails
        // on a time-out instead of taking it for a failed load.
        std::optional<bool> result;
        CacheManager::LoadProgramAssetList(group, list, [&](const std::string& g, const CacheLoader::AssetInfoList& l, bool ok) {
            EXPECT_EQ(g, group);
            EXPECT_EQ(l.size(), list.size());
            result = ok;
        });
        FramesUntil([&] { return result.has_value(); });
        return result;
    }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(status.begin(), status.end(), entry)); }

    CacheLoader* loader = nullptr;
    std::vector<std::string> status;
    std::vector<int> progress;
};

TEST_F(ModuleCache, AUrlAskedTwiceLoadsOnceAndCallsBackOldestFirstThenALoadedUrlCallsBackNextFrame) {
    Serve("a.txt", "alpha");
    std::vector<std::string> order;
    loader->LoadAsset(Url("a.txt"), [&](const std::string& url, bool ok) { order.push_back("1" + std::string(ok ? "+" : "-") + url); }, 1);
    loader->LoadAsset(Url("a.txt"), [&](const std::string&, bool ok) { order.push_back(ok ? "2+" : "2-"); }, 1);
    // The second request joins the entry already queued, so both callbacks hang on one download.
    EXPECT_EQ(loader->QueuedCount(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"1+" + Url("a.txt"), "2+"}));
    EXPECT_EQ(Hits("a.txt"), 1);
    EXPECT_EQ(ReadAll(CacheManager::GetCachedAssetPath(Url("a.txt"))), "alpha");

    bool again = false;
    loader->LoadAsset(Url("a.txt"), [&](const std::string&, bool ok) { again = ok; }, 1);
    // The loader answers for a loaded URL during a frame, unlike the cache's own entry point
    // below, which answers inside the call.
    Frame();
    EXPECT_TRUE(again);
    EXPECT_EQ(Hits("a.txt"), 1);
    // A cached plain asset answers at once, inside the call.
    bool cached = false;
    CacheManager::LoadAsset(Url("a.txt"), [&](const std::string&, bool ok) { cached = ok; });
    EXPECT_TRUE(cached);
    // Its file deleted, the URL is fetched again although the loader saw it loaded.
    CacheManager::DeleteAsset(Url("a.txt"));
    std::optional<bool> refetched;
    CacheManager::LoadAsset(Url("a.txt"), [&](const std::string&, bool ok) { refetched = ok; });
    ASSERT_TRUE(FramesUntil([&] { return refetched.has_value(); }));
    EXPECT_TRUE(*refetched);
    EXPECT_EQ(Hits("a.txt"), 2);
}

TEST_F(ModuleCache, AFailingUrlIsTriedThreeTimesSeededAfterTheFirstThenGivenUpWithAFailureCallback) {
    // The file is listed but not served, so every attempt gets a 404.
    const auto info = Info("gone.bundle", "never served");
    EXPECT_EQ(LoadGroup("g", {info}), false);
    EXPECT_EQ(Hits("gone.bundle"), 3);
    const std::vector<std::string> seen = Targets();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "/files/gone.bundle");
    // Only the retries carry a seed; the first request uses the plain URL. That makes three
    // requests but two reconnect lines in the log.
    for (int i : {1, 2}) EXPECT_EQ(seen[i].rfind("/files/gone.bundle?seed=", 0), 0u) << seen[i];
    EXPECT_EQ(Lines(Logger::DEBUG, "重连： " + info->url + "?seed=").size(), 2u);
    // Failure is kept under the listed URL, without the seed of the last attempt.
    EXPECT_TRUE(loader->IsFailed(info->url));
    ASSERT_EQ(Reports(ErrorCode::ASSET_LOAD_FAILED), 1);
    EXPECT_EQ(reports.back().second, "将资源加载到本地失败，且超过最大重试次数, url: " + info->url);
    // One more frame is run so that the status messages are in before they are compared.
    Frame();
    EXPECT_EQ(status, (std::vector<std::string>{"assetLoadStart:g", "assetLoadError:g"}));
    EXPECT_FALSE(CacheManager::IsProgramAssetExists({info}));
}

TEST_F(ModuleCache, PauseHoldsEveryRequestAndResumeKeepsTheOrder) {
    Serve("1.txt", "one");
    Serve("2.txt", "two");
    TessalySettings::PauseDownloading = true;
    std::vector<std::string> order;
    // The files are asked for in the reverse of their name order, so a queue that sorted by name
    // would fail the comparison below.
    for (const char* name : {"2.txt", "1.txt"}) {
        CacheManager::LoadAsset(Url(name), [&order, name](const std::string&, bool ok) { if (ok) order.push_back(name); });
    }
    // Thirty frames give the loader ample chance to send something; the empty target list shows
    // that it held back.
    Frames(30);
    EXPECT_TRUE(Targets().empty());
    TessalySettings::PauseDownloading = false;
    ASSERT_TRUE(FramesUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"2.txt", "1.txt"}));
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/files/2.txt", "/files/1.txt"}));
}

TEST_F(ModuleCache, WithUseHttpsTheRequestGoesOverTlsWhileTheBookkeepingKeepsTheUrl) {
    TessalySettings::UseHttps = true;
    // Only a secured request meets this answer: the plain server would serve the file.
    engine::WebRequestTestControl::Inject({.urlPattern = "https://127.0.0.1:*/files/s.txt", .error = "refused", .responseCode = 0});
    Serve("s.txt", "secret");
    std::optional<bool> ok;
    CacheManager::LoadAsset(Url("s.txt"), [&](const std::string& url, bool loaded) {
        // The callback gets the URL as the caller wrote it, not the upgraded one, so it can be
        // matched against the request.
        EXPECT_EQ(url, Url("s.txt"));
        ok = loaded;
    });
    ASSERT_TRUE(FramesUntil([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
    EXPECT_TRUE(loader->IsFailed(Url("s.txt")));
    // No hit on the plain server shows that a refused secure request does not fall back to http.
    EXPECT_EQ(Hits("s.txt"), 0);
}

TEST_F(ModuleCache, AClearDuringARequestDropsItAndTheLoaderGoesOnWithTheNextUrl) {
    // The delay keeps the request open for 0.3 seconds, so the clear below falls in the middle of
    // it.
    engine::WebRequestTestControl::Inject({.urlPattern = "*/files/slow.txt", .delaySeconds = 0.3});
    Serve("slow.txt", "slow");
    Serve("next.txt", "next");
    bool slowCalled = false;
    CacheManager::LoadAsset(Url("slow.txt"), [&](const std::string&, bool) { slowCalled = true; });
    Frames(2);
    // Without this check the clear might come before or after the request, and the test would
    // prove nothing.
    ASSERT_TRUE(loader->IsLoading(Url("slow.txt")));
    CacheManager::Clear();
    std::optional<bool> next;
    CacheManager::LoadAsset(Url("next.txt"), [&](const std::string&, bool ok) { next = ok; });
    ASSERT_TRUE(FramesUntil([&] { return next.has_value(); }));
    // The next URL completes, so the dropped request does not leave the loader stuck in its
    // loading state.
    EXPECT_TRUE(*next);
    EXPECT_FALSE(slowCalled);
    EXPECT_FALSE(loader->IsLoaded(Url("slow.txt")));
    EXPECT_FALSE(CacheManager::IsAssetExists(Url("slow.txt")));
}

TEST_F(ModuleCache, AGroupDownloadsChecksRecordsAndIsServedFromTheCacheAfterwards) {
    Serve("main_lua.bundle", "script bytes");
    Serve("panel.bundle", "panel bytes");
    const CacheLoader::AssetInfoList list{Info("main_lua.bundle", "script bytes"), Info("panel.bundle", "panel bytes")};
    EXPECT_EQ(LoadGroup("g", list), true);
    Frame();
    EXPECT_EQ(Count("assetLoadStart:g"), 1);
    EXPECT_EQ(Count("assetLoadComplete:g"), 1);
    EXPECT_EQ(ReadAll(CacheManager::GetCachedProgramAssetPath(list[0]->url)), "script bytes");
    EXPECT_TRUE(CacheManager::IsProgramAssetExists(list));
    // An empty list counts as present, since no file in it is missing.
    EXPECT_TRUE(CacheManager::IsProgramAssetExists(CacheLoader::AssetInfoList{}));
    CacheManager::WriteProgramAssetMeta();
    // Writing the records clears the dirty mark.
    EXPECT_FALSE(CacheManager::IsMetaDirty());
    // Searching backwards from position 0 is a prefix test: the first record must open the file.
    // Its size of 12 is the length of "script bytes".
    EXPECT_EQ(ReadAll(LocalDirectoryHelper::GetProgramAssetMetaPath()).rfind(
                  R"({"main_lua.bundle":{"name":"main_lua.bundle","size":12,"md5":")" + list[0]->md5 + "\"}", 0),
              0u);
    ASSERT_FALSE(progress.empty());
    // Equal neighbours pass, so progress may repeat a number but may not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // Cached with matching records: at once, without a request or a status message.
    status.clear();
    std::optional<bool> atOnce;
    // No frame runs between this call and the check, so the callback must come inside the call.
    CacheManager::LoadProgramAssetList("g", list, [&](auto&, auto&, bool ok) { atOnce = ok; });
    EXPECT_EQ(atOnce, true);
    EXPECT_TRUE(status.empty());

    // A missing record, or a record of another digest, fetches the file again.
    for (const char* name : {"main_lua.bundle", "panel.bundle"}) {
        // The count is read anew in each round, because losing the record file in the first round
        // costs panel.bundle its record as well.
        const int before = Hits(name);
        if (std::string(name) == "panel.bundle") {
            // The size of 11 is the true length of "panel bytes", so the digest is the only thing
            // that differs.
            CacheManager::RefreshProgramAssetMeta(name, 11, "OTHER");
        } else {
            fs::remove(LocalDirectoryHelper::GetProgramAssetMetaPath());
            // The reset drops the records held in memory, and initialising then finds no record
            // file. The bundles themselves are still on disk, so the new download is due to the
            // missing record alone.
            CacheManager::ResetForTesting();
            CacheManager::Initialize();
        }
        EXPECT_EQ(LoadGroup("again", list), true) << name;
        EXPECT_EQ(Hits(name), before + 1) << name;
    }
}

TEST_F(ModuleCache, AFileTamperedByTheServerIsRefusedRetriedAndFailsTheGroup) {
    const auto info = Info("main_lua.bundle", "the listed bytes");
    Serve("main_lua.bundle", "changed bytes");
    Serve("good.bundle", "good");
    // The good file comes first in the list and succeeds, yet one refused file is enough to fail
    // the whole group.
    EXPECT_EQ(LoadGroup("g", {Info("good.bundle", "good"), info}), false);
    EXPECT_EQ(ReadAll(CacheManager::GetCachedProgramAssetPath(Url("good.bundle"))), "good");
    EXPECT_EQ(Hits("main_lua.bundle"), 3);
    // Each of the three attempts is checked and reported on its own.
    EXPECT_EQ(Reports(ErrorCode::MD5_VALIDATE_FAILED), 3);
    // Refused bytes must not stay at the cached path, where a later lookup could find them.
    EXPECT_FALSE(fs::exists(CacheManager::GetCachedProgramAssetPath(info->url)));
    Frame();
    EXPECT_EQ(Count("assetLoadError:g"), 1);
    EXPECT_EQ(Count("assetLoadComplete:g"), 0);
    // Even good.bundle, which is on disk, has no record after its group failed.
    EXPECT_TRUE(CacheManager::ProgramAssetMeta().empty());
}

TEST_F(ModuleCache, APendingDuplicateWarnsAndAFailedWriteIsAFailedAttempt) {
    Serve("p.bundle", "bytes");
    const auto info = Info("p.bundle", "bytes");
    int calls = 0;
    CacheManager::LoadProgramAssetList("g", {info}, [&](auto&, auto&, bool) { ++calls; });
    // The second callback adds 100, so a total of exactly 1 shows that the first came once and the
    // second did not come at all.
    CacheManager::LoadProgramAssetList("g", {info}, [&](auto&, auto&, bool) { calls += 100; });
    EXPECT_EQ(Lines(Logger::WARNING, "有尚未处理完的加载").size(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);

    // A folder where the file must go: the write fails, so the download does not count.
    Serve("blocked.txt", "x");
    // The inner folder keeps the target from being an empty directory, so it cannot be cleared
    // away by a plain remove before the write.
    fs::create_directories(CacheManager::GetCachedAssetPath(Url("blocked.txt")) + "/inside");
    std::optional<bool> ok;
    CacheManager::LoadAsset(Url("blocked.txt"), [&](const std::string&, bool loaded) { ok = loaded; });
    ASSERT_TRUE(FramesUntil([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
    EXPECT_EQ(Reports(ErrorCode::FILE_WRITE_FAILED), 1);
    EXPECT_EQ(Reports(ErrorCode::ASSET_LOAD_FAILED), 1);
}

TEST_F(ModuleCache, TheRecordFileIsWrittenWithThreeAttemptsAndABadOneReadsAsEmpty) {
    // A new record makes the data dirty, which gives the write below something to do.
    CacheManager::RefreshProgramAssetMeta("a", 1, "M");
    fs::create_directories(LocalDirectoryHelper::GetProgramAssetMetaPath() + "/inside");
    CacheManager::WriteProgramAssetMeta();
    EXPECT_EQ(Reports(ErrorCode::META_WRITE_FAILED), 1);
    EXPECT_EQ(reports.back().second.rfind("CachedFile Meta文件更新失败 ", 0), 0u);
    // The dirty mark is cleared even though the write failed, so it does not tell whether the
    // records reached the disk.
    EXPECT_FALSE(CacheManager::IsMetaDirty());
    // The blocking folder has to go before the loop can create a file at the same path.
    fs::remove_all(LocalDirectoryHelper::GetProgramAssetMetaPath());

    for (const char* text : {"", "[1,2]", "not json", "\"text\"", "{\"a\":{\"name\":\"a\",\"size\":1,\"md5\":\"M\"}}"}) {
        // The stream is a temporary and closes at the end of the statement, so the whole text is
        // on disk before the cache reads it.
        std::ofstream(LocalDirectoryHelper::GetProgramAssetMetaPath(), std::ios::binary) << text;
        CacheManager::ResetForTesting();
        CacheManager::Initialize();
        // Only the last text starts with a brace, and it yields one record. An array, a bare
        // string, broken text and an empty file all read as no records.
        EXPECT_EQ(CacheManager::ProgramAssetMeta().size(), text[0] == '{' ? 1u : 0u) << text;
    }
    // Same record again: nothing to write; another size: dirty.
    CacheManager::RefreshProgramAssetMeta("a", 1, "M");
    // The last loop round loaded exactly this record, so setting it again changes nothing.
    EXPECT_FALSE(CacheManager::IsMetaDirty());
    CacheManager::RefreshProgramAssetMeta("a", 2, "M");
    EXPECT_TRUE(CacheManager::IsMetaDirty());
}

// The hash covers the whole URL and is written as eight hex digits before the last path part. For
// "a/b" the steps are 97, then 97 * 31 + 47 = 3054, then 3054 * 31 + 98 = 94772, which is 17234 in
// hex and is padded to 00017234.
TEST_F(ModuleCache, PlainAssetNamesCarryTheUrlHashSoEqualLastPartsDiffer) {
    // h = h * 31 + unit over the UTF-16 units, wrapping at 32 bits.
    EXPECT_EQ(CacheManager::CachedAssetFileName("a/b"), "00017234-b");
    EXPECT_EQ(CacheManager::CachedAssetFileName("b"), "00000062-b");
    const std::string one = CacheManager::CachedAssetFileName("http://h/x/pic.png");
    const std::string two = CacheManager::CachedAssetFileName("http://h/y/pic.png");
    EXPECT_NE(one, two);
    // Cutting off the eight digits leaves the same ending for both names, so the hash alone keeps
    // the two files apart.
    EXPECT_EQ(one.substr(8), "-pic.png");
    EXPECT_EQ(two.substr(8), "-pic.png");
    EXPECT_EQ(CacheManager::CachedAssetFileName("http://h/ü"), CacheManager::CachedAssetFileName("http://h/ü"));
}

TEST_F(ModuleCache, CookiesStayInsideTheirFolder) {
    EXPECT_TRUE(CookieHelper::Write("session", "v=1"));
    EXPECT_EQ(CookieHelper::Read("session"), "v=1");
    EXPECT_EQ(CookieHelper::Read("missing"), "");
    // The names try a step up, a step up hidden behind a folder, an absolute path and an empty
    // name.
    for (const std::string name : {"../escape", "a/../../escape", "/tmp/rooted", ""}) {
        EXPECT_FALSE(CookieHelper::Write(name, "x")) << name;
        // A refused name reads as empty text, just like a missing cookie, so a reader cannot tell
        // the two apart.
        EXPECT_EQ(CookieHelper::Read(name), "") << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(LocalDirectoryHelper::GetTessalyRoot()) / "escape"));
}

}  // namespace
}  // namespace activity_asset_test
