// The bundle cache on disk: lookups by name and hash, the storage limit, the expiration delay and
// names that must stay inside the cache folder.
#include <gtest/gtest.h>

#include <thread>

#include "ResTestSupport.h"
#include "resources/BundleCache.h"

namespace {

using Framework::BundleCache;
namespace fs = std::filesystem;

// Drives the disk cache through its process-wide instance, with real files under the fixture's
// temporary folder. Entries are keyed by name plus hash; the tests store small byte vectors, look
// them up again and watch the occupied and free byte counts. The instance outlives a single test,
// so TearDown empties it and resets its settings before the base fixture goes; otherwise a lowered
// limit or a zero delay would carry over into the next test.
class BundleCacheTest : public restest::ResourceTest {
protected:
    void TearDown() override {
        cache.ClearCache();
        cache.ResetSettings();
        ResourceTest::TearDown();
    }
    static engine::Hash128 H(char c) { return engine::Hash128::Parse(std::string(32, c)).value(); }
    BundleCache& cache = BundleCache::Instance();
};

TEST_F(BundleCacheTest, StoresAndFindsByNameAndHash) {
    const std::vector<std::uint8_t> v1(100, 1), v2(200, 2);
    EXPECT_FALSE(cache.Find("ui/a_data", H('1')));
    ASSERT_TRUE(cache.Store("ui/a_data", H('1'), v1));
    ASSERT_TRUE(cache.Store("ui/a_data", H('2'), v2));
    EXPECT_EQ(cache.Find("ui/a_data", H('1')), v1);
    EXPECT_EQ(cache.Find("ui/a_data", H('2')), v2);
    EXPECT_FALSE(cache.Find("ui/b_data", H('1')));
    // Both hashes of one name are kept side by side: 100 + 200 bytes.
    EXPECT_EQ(cache.spaceOccupied(), 300);
    // Every name stays below the cache folder.
    ASSERT_TRUE(cache.Store("../../escape", H('3'), v1));
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        if (e.is_regular_file() && e.path().filename() == H('3').ToString()) {
            EXPECT_EQ(e.path().string().rfind(cache.path(), 0), 0u) << e.path();
        }
    }
    cache.ClearCache();
    EXPECT_EQ(cache.spaceOccupied(), 0);
}

TEST_F(BundleCacheTest, TheLeastRecentlyUsedGoAboveTheLimit) {
    cache.SetMaximumAvailableStorageSpace(250);
    const std::vector<std::uint8_t> v(100, 7);
    ASSERT_TRUE(cache.Store("a", H('1'), v));
    // The pauses keep the times of use apart, so the order of eviction is certain.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(cache.Store("b", H('1'), v));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(cache.Find("a", H('1')));  // a is now the more recent
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A third 100 bytes would make 300, above the limit of 250. Dropping b leaves 200, hence the
    // 50 free below.
    ASSERT_TRUE(cache.Store("c", H('1'), v));
    EXPECT_TRUE(cache.Find("a", H('1')));
    EXPECT_FALSE(cache.Find("b", H('1')));
    EXPECT_TRUE(cache.Find("c", H('1')));
    EXPECT_EQ(cache.spaceFree(), 50);
}

TEST_F(BundleCacheTest, ExpiredEntriesGoWhenTheNextIsStored) {
    const std::vector<std::uint8_t> v(10, 1);
    ASSERT_TRUE(cache.Store("old", H('1'), v));
    // With no delay, "old" has expired once the pause is over, yet the entry being stored survives
    // its own clean-up.
    cache.SetExpirationDelaySeconds(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(cache.Store("new", H('1'), v));
    EXPECT_FALSE(cache.Find("old", H('1')));
    EXPECT_TRUE(cache.Find("new", H('1')));
}

}  // namespace
