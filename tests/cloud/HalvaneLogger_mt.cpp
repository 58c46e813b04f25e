// The SDK's log handler is called on the native library's own thread while the main thread
// replaces it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CloudTestSupport.h"

namespace {

using namespace Halvane;

using HalvaneLoggerThreadTest = kivtest::CloudTest;

TEST_F(HalvaneLoggerThreadTest, LinesFromANativeThreadReachTheHandler) {
    std::mutex mutex;
    std::vector<std::string> lines;
    const auto handler = [&](LogPriority, std::string_view text) {
        std::lock_guard lock(mutex);
        lines.emplace_back(text);
    };
    IHalvane::Instance().SetLogger(LogPriority::Info, handler);
    std::atomic<bool> done{false};
    std::thread native([&] {
        for (int i = 0; i < 200; ++i) sdk::HalvaneStandIn::EmitLog(1, "line " + std::to_string(i));
        done = true;
    });
    // The main thread sets the logger again meanwhile, as a caller may.
    while (!done) IHalvane::Instance().SetLogger(LogPriority::Info, handler);
    native.join();
    sdk::HalvaneStandIn::EmitLogFromThread(1, "last");
    std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.back(), "last");
}

}  // namespace
