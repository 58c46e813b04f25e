// Damaged, truncated and hostile bundle files fail through the bundle's own path: none and an
// error line, never a crash; a bad entry spoils only its own asset.
#include <gtest/gtest.h>

#include <zip.h>

#include <atomic>

#include "PackTestUtil.h"
#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "pack/BundleWriter.h"

// Under AddressSanitizer its allocator reports every allocation to a hook (the header ships with
// clang only, so the one declaration is here).
#if defined(__SANITIZE_ADDRESS__)
#define KIV_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test stands in its own nested #if because a preprocessor without __has_feature could
// not parse the call, even behind a defined() check on the same line.
#define KIV_ALLOCATION_HOOKS 1
#endif
#endif
#ifdef KIV_ALLOCATION_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using engine::AssetBundle;

// A zip with exactly these entries, stored uncompressed so tests can find and damage the bytes.
std::vector<std::uint8_t> RawZip(const packtest::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto path = dir / "raw.zip";
    // Each call in a test reuses the same path, so the old archive is removed first and no entry
    // of an earlier case can remain.
    std::filesystem::remove(path);
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto& [name, data] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only when the
        // archive is closed, so the entries must stay alive until then.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        const auto idx = zip_file_add(z, name.c_str(), src, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    // The archive is written here, so the file can be read back only after this call.
    zip_close(z);
    return packtest::ReadFile(path);
}

// The asset text is pasted between the brackets unchecked, so a case can pass one object, several
// joined by commas, or a faulty one.
std::string Index(const std::string& assets, const std::string& name = "b.data") {
    return R"({"format": 1, "name": ")" + name + R"(", "assets": [)" + assets + "]}";
}

std::vector<std::uint8_t> GoodBundle(const packtest::TempDir& dir) {
    const auto path = dir / "good.data";
    std::string error;
    std::vector<kivpack::AssetInput> assets = {
        {"a.txt", "text", {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'}, nullptr},
        {"b.txt", "text", {'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b'}, nullptr},
    };
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns one.
    EXPECT_TRUE(kivpack::WriteBundle(path, "good.data", assets, error)) << error;
    return packtest::ReadFile(path);
}

class BundleCorrupt : public packtest::AssetTest {
protected:
    packtest::TempDir dir_;
};

TEST_F(BundleCorrupt, TruncatedOrForeignFilesFailCleanly) {
    const auto good = GoodBundle(dir_);
    // The cuts below subtract up to 22 bytes and go down to fixed lengths of 30 and 4, so the
    // bundle must be clearly longer than those.
    ASSERT_GT(good.size(), 100u);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"garbage", std::vector<std::uint8_t>(300, 0x5A)},
        {"zip without index", RawZip(dir_, {{"readme.txt", "hi"}})},
    };
    // A zip ends with a directory end record of 22 bytes when it has no comment, so the first cut
    // damages that record and the second removes it whole. The cut at 30 leaves just the fixed
    // part of the first local header, and the cut at 4 its signature.
    for (std::size_t cut : {good.size() - 1, good.size() - 22, good.size() / 2, std::size_t{30}, std::size_t{4}}) {
        cases.emplace_back("truncated to " + std::to_string(cut), std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    }
    for (const auto& [what, bytes] : cases) {
        packtest::WriteFile(dir_ / "case.data", bytes);
        // A new capture for each case keeps the count exact: two failed loads, one error line
        // each.
        packtest::LogCapture log;
        EXPECT_FALSE(AssetBundle::LoadFromFile((dir_ / "case.data").string())) << what;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes)) << what;
        EXPECT_EQ(log.errors.size(), 2u) << what;
    }
    packtest::LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir_ / "missing.data").string()));
    EXPECT_TRUE(log.ErrorContains("missing.data"));
    auto request = AssetBundle::LoadFromFileAsync((dir_ / "missing.data").string());
    // The asynchronous request is finished by the service loop, so one tick has to run before its
    // result is checked.
    engine::ServiceLoop::Tick();
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->assetBundle());
    // None of the failed loads above may leave a bundle registered.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleCorrupt, MalformedIndexesAreRefused) {
    // The one sound asset entry. It serves the duplicate case, where "a" and "A" count as the same
    // name, and the control load at the end.
    const std::string ok = R"({"name": "a", "kind": "text", "entry": "data/a"})";
    struct Case {
        const char* what;
        std::string index;
        const char* reason;
    } cases[] = {
        {"not json", "{nope", "not a JSON object"},
        {"json array", "[]", "not a JSON object"},
        {"other format", R"({"format": 2, "name": "b", "assets": []})", "format"},
        {"no name", R"({"format": 1, "assets": []})", "no bundle name"},
        {"assets not a list", R"({"format": 1, "name": "b", "assets": 7})", "no asset list"},
        {"unknown kind", Index(R"({"name": "a", "kind": "movie", "entry": "data/a"})"), "unknown kind"},
        {"missing entry", Index(R"({"name": "a", "kind": "text", "entry": "data/zzz"})"), "is missing"},
        {"name twice", Index(ok + "," + R"({"name": "A", "kind": "text", "entry": "data/a"})"), "listed twice"},
        {"entry not a string", Index(R"({"name": "a", "kind": "text", "entry": 3})"), "no entry"},
        {"format as text", R"({"format": "1", "name": "b", "assets": []})", "format"},
        {"format out of range", R"({"format": 1e300, "name": "b", "assets": []})", "format"},
        // Meta copied per asset would recurse once per level.
        {"meta nested 100,000 deep",
         Index(R"({"name": "a", "kind": "text", "entry": "data/a", "meta": )" + std::string(100000, '[') +
               std::string(100000, ']') + "}"),
         "not a JSON object"},
    };
    for (const auto& c : cases) {
        // Every case gets the same archive with a real data/a entry, so the index alone decides
        // the outcome.
        const auto bytes = RawZip(dir_, {{"bundle.json", c.index}, {"data/a", "x"}});
        packtest::LogCapture log;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes)) << c.what;
        EXPECT_TRUE(log.ErrorContains(c.reason)) << c.what << ": " << (log.errors.empty() ? "" : log.errors[0]);
    }
    // The same archive with a sound index loads.
    EXPECT_TRUE(AssetBundle::LoadFromMemory(RawZip(dir_, {{"bundle.json", Index(ok)}, {"data/a", "x"}})));
}

TEST_F(BundleCorrupt, ADamagedEntrySpoilsOnlyItsAsset) {
    // Stored entries: flipping a content byte breaks that entry's checksum.
    auto bytes = RawZip(dir_, {{"bundle.json", Index(R"({"name": "a.txt", "kind": "text", "entry": "data/a"},
                                                      {"name": "b.txt", "kind": "text", "entry": "data/b"},
                                                      {"name": "c.png", "kind": "texture", "entry": "data/c"})")},
                               {"data/a", "AAAAAAAAAAAAAAAA"},
                               {"data/b", "BBBBBBBBBBBBBBBB"},
                               {"data/c", "not really a png"}});
    const std::string text(bytes.begin(), bytes.end());
    // The search works because the entries are stored uncompressed; the index holds no such run of
    // letters, so the match lies in the content of data/a.
    const auto at = text.find("AAAAAAAA");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = 'Z';

    // The bundle itself still opens: its index is intact, and the contents of an entry are checked
    // when its asset is loaded.
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    ASSERT_TRUE(bundle);
    packtest::LogCapture log;
    EXPECT_FALSE(bundle->LoadAsset("a.txt"));
    EXPECT_TRUE(log.ErrorContains("a.txt"));
    EXPECT_FALSE(bundle->LoadAsset("c.png"));  // undecodable image
    EXPECT_TRUE(log.ErrorContains("c.png"));
    // Counted before LoadAllAssets, which meets the two bad entries again and adds lines of its
    // own.
    EXPECT_EQ(log.errors.size(), 2u);
    auto b = bundle->LoadAsset<engine::TextAsset>("b.txt");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetText(), "BBBBBBBBBBBBBBBB");
    EXPECT_EQ(bundle->LoadAllAssets().size(), 1u);  // the bad ones are skipped, with their lines
}

#ifdef KIV_ALLOCATION_HOOKS
// Atomic because the hook runs on whichever thread allocates.
std::atomic<std::size_t> g_largestAllocation{0};
void OnMalloc(const volatile void*, std::size_t size) {
    // Keeps the maximum. A failed exchange reloads the current value into seen, so the loop ends
    // once this size is stored or another thread has recorded one at least as large. The hook must
    // not allocate, or it would call itself.
    std::size_t seen = g_largestAllocation.load();
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
void OnFree(const volatile void*) {}
#endif

// An entry whose directory records 700 MB for 2 KB of data: the load fails as damaged, and memory
// follows the bytes that come out, not the recorded size.
TEST_F(BundleCorrupt, ARecordedEntrySizeIsNotTrusted) {
    const std::string data(2000, 'q');
    auto bytes = RawZip(dir_, {{"bundle.json", Index(R"({"name": "a.txt", "kind": "text", "entry": "data/a"})")},
                               {"data/a", data}});
    // Stored entries: the uncompressed size sits 22 bytes into the local header and 24 into the
    // central directory record; both now claim 700,000,000.
    const std::uint32_t claimed = 700000000;
    int patched = 0;
    const std::string name = "data/a";
    // Walks the raw bytes for the two records that describe data/a. The bound keeps the signature
    // reads inside the buffer, and the name's end is checked separately.
    for (std::size_t i = 0; i + 46 < bytes.size(); ++i) {
        const bool local = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4;
        const bool central = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2;
        // The name follows the fixed part of the record, which is 30 bytes in a local header and
        // 46 in a central one. Where neither signature matches, the value goes unused because the
        // next condition skips the position first.
        const std::size_t nameAt = i + (local ? 30 : 46);
        if ((!local && !central) || nameAt + name.size() > bytes.size() ||
            std::string(bytes.begin() + static_cast<long>(nameAt), bytes.begin() + static_cast<long>(nameAt + name.size())) != name) {
            continue;
        }
        const std::size_t at = i + (local ? 22 : 24);
        // Zip numbers are stored low byte first: 700,000,000 is 0x29B92700 and is written as 00 27
        // B9 29.
        for (int b = 0; b < 4; ++b) bytes[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(claimed >> (8 * b));
        ++patched;
    }
    // Exactly one local and one central record must have changed; otherwise the load below would
    // not be testing a false size in both places.
    ASSERT_EQ(patched, 2);

    auto bundle = AssetBundle::LoadFromMemory(bytes);
    ASSERT_TRUE(bundle);
    packtest::LogCapture log;
#ifdef KIV_ALLOCATION_HOOKS
    // Reset right before the load, so that building and patching the archive does not count
    // towards the maximum.
    g_largestAllocation = 0;
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
#endif
    EXPECT_FALSE(bundle->LoadAsset("a.txt"));
#ifdef KIV_ALLOCATION_HOOKS
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    // The limit is 8 MiB (8,388,608 bytes), far above the 2000 bytes of real data and far below
    // the claimed 700,000,000, so a buffer sized from the record fails the test while ordinary
    // working buffers pass.
    EXPECT_LT(g_largestAllocation.load(), std::size_t{8} << 20);
#endif
    EXPECT_TRUE(log.ErrorContains("truncated or damaged"));
}

}  // namespace
