// The phone's storage class as the stand-in answers it: the free bytes of the folder it measures,
// reached through the Java registry by class and method name.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>

#include "sdk/JavaRegistry.h"
#include "sdk/StorageStandIn.h"

namespace {

using sdk::JavaRegistry;
using sdk::StorageStandIn;

TEST(StorageStandIn, AnswersTheFreeBytesOfItsFolderOrMinusOne) {
    JavaRegistry::Reset();
    const std::string folder = std::filesystem::temp_directory_path().string();
    StorageStandIn::Register(folder);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder.c_str(), &info), 0);
    const std::int64_t expected = static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    const std::int64_t answered = JavaRegistry::CallStaticLong(StorageStandIn::kClassName, StorageStandIn::kAvailableInternalSize, "{}");
    // Other programs may write meanwhile: near the figure measured here.
    EXPECT_NEAR(static_cast<double>(answered), static_cast<double>(expected), 64.0 * 1024 * 1024);
    EXPECT_GT(answered, 0);

    EXPECT_EQ(StorageStandIn::FreeBytes(folder + "/no/such/folder"), -1);
    EXPECT_EQ(StorageStandIn::FreeBytes(""), -1);
    JavaRegistry::Reset();
}

}  // namespace
