// Shared set-up of the module's connection tests: a frame-stepped player, the wall clock held by
// hand, a fresh address cache, the module log captured, and a wait that runs frames until a
// condition holds (the socket thread's completions arrive in real time).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "activity/AbstractTcpClient.h"
#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "engine/Network.h"
#include "engine/WallClock.h"
#include "../../engine/EngineTestSupport.h"
#include "../ActivityTestSupport.h"

namespace activity_net_test {

using namespace com::quorrel::tessaly;

class NetTest : public kivtest::EngineTest {
protected:
    static constexpr std::int64_t kStartMs = 1777881600123;

    void SetUp() override {
        EngineTest::SetUp();
        Reset();
        engine::WallClock::SetManual(kStartMs);
        CaptureLog();
    }
    // The module's start-up installs its own hook: tests take it back afterwards.
    void CaptureLog() {
        Logger::HandleLog = [this](const std::string& message, const std::string&, int level) {
            std::lock_guard lock(logMutex);
            lines.push_back({level, message});
        };
    }
    void TearDown() override {
        // Components go first, so no socket outlives its test.
        player.reset();
        Reset();
        engine::WallClock::Real();
        EngineTest::TearDown();
    }
    static void Reset() {
        activity_test::ResetActivityModule();
    }
    // Runs frames until `done` holds or five real seconds have passed.
    bool FramesUntil(const std::function<bool()>& done, double dt = 0.02) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The module log lines of a level that contain `part`.
    std::vector<std::string> Lines(int level, const std::string& part = {}) {
        std::lock_guard lock(logMutex);
        std::vector<std::string> found;
        for (const auto& [l, m] : lines) {
            if (l == level && m.find(part) != std::string::npos) found.push_back(m);
        }
        return found;
    }

    std::mutex logMutex;
    std::vector<std::pair<int, std::string>> lines;
};

}  // namespace activity_net_test
