// Entries found by library and name: among the stand-ins, or in "lib<name>.so" of a folder.
#include <gtest/gtest.h>

#include "CloudTestSupport.h"

namespace {

using Halvane::NativeEntry;
using Halvane::NativeEntryNotFound;
using Halvane::NativeLibrary;

class NativeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ResetCloud(); }
    void TearDown() override { kivtest::ResetCloud(); }
};

TEST_F(NativeLibraryTest, StandInEntriesAreFoundOnceAndKept) {
    const NativeEntry<std::int32_t(const char*, const char*)> resId{"halvane", "halvane_utils_get_res_id"};
    sdk::HalvaneStandIn::SetResourceId("a", "id", 5);
    EXPECT_EQ(resId("a", "id"), 5);
    sdk::NativeStandIns::Remove("halvane", "halvane_utils_get_res_id");
    EXPECT_EQ(resId("a", "id"), 5);
    NativeLibrary::ForgetResolvedEntries();
    EXPECT_THROW(resId("a", "id"), NativeEntryNotFound);

    const NativeEntry<void()> missing{"halvane", "halvane_no_such_entry"};
    EXPECT_THROW(missing(), NativeEntryNotFound);
    // "halvane_quit" does exist under "halvane", as the folder test shows, so the wrong library
    // alone makes this fail.
    const NativeEntry<void()> otherLibrary{"ostrel", "halvane_quit"};
    EXPECT_THROW(otherLibrary(), NativeEntryNotFound);
}

TEST_F(NativeLibraryTest, EntriesOfALibraryFolder) {
    NativeLibrary::SetLibraryFolder(KIV_CLOUD_PROBE_DIR);
    const NativeEntry<std::int32_t(std::int32_t)> twice{"hprobe", "hprobe_twice"};
    EXPECT_EQ(twice(21), 42);
    const NativeEntry<void()> absent{"hprobe", "hprobe_absent"};
    try {
        absent();
        FAIL() << "an absent entry answered";
    } catch (const NativeEntryNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("\"hprobe_absent\""), std::string::npos) << e.what();
    }
    const NativeEntry<void()> noLibrary{"halvane", "halvane_quit"};  // no libhalvane.so in that folder
    EXPECT_THROW(noLibrary(), NativeEntryNotFound);
    // Back to the stand-ins: the entry is looked up again.
    NativeLibrary::SetLibraryFolder("");
    EXPECT_NO_THROW(noLibrary());
}

}  // namespace
