// Shared set-up for the engine core tests: a player on a manual clock, a temporary folder used
// as package and persistent folder, and a capture of the engine log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "support/TempDir.h"

namespace kivtest {

// Gives a test a player whose frames and time it controls, and a record of what the engine logged.
// The fixture resets the application's static state before and after each test, and points its
// folders into a temporary directory. A test calls Frame, then reads engine state or queries the
// capture.
struct LogEntry {
    std::string message;
    std::string stackTrace;
    engine::LogType type;
};

class LogCapture {
public:
    LogCapture() {
        // The handler keeps a pointer to this object, so the destructor must remove it by its id
        // before the members go.
        id_ = engine::Application::AddLogHandler([this](const std::string& m, const std::string& s, engine::LogType t) {
            std::lock_guard lock(mutex_);
            entries_.push_back({m, s, t});
        });
    }
    ~LogCapture() { engine::Application::RemoveLogHandler(id_); }

    // Returns a copy made under the lock, so the caller can walk it while logging continues.
    std::vector<LogEntry> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // With the default part, counts every entry of the type.
    int Count(engine::LogType type, const std::string& part = {}) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& e : entries_) n += e.type == type && e.message.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    engine::Application::HandlerId id_;
};

// A player driven by hand: Frame(dt) advances the manual clock and runs one frame.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::Reset();
        engine::Debug::SetConsoleEnabled(false);
        // The folders are set before the preferences reload and the player is built, so both start
        // with the temporary paths.
        engine::Application::SetPersistentDataPath(dir.str() + "/persistent");
        engine::Application::SetTemporaryCachePath(dir.str() + "/cache");
        engine::Application::SetStreamingAssetsPath(dir.str() + "/package");
        engine::PlayerPrefs::Reload();
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        log = std::make_unique<LogCapture>();
    }
    void TearDown() override {
        // The player goes first, while the capture is still listening.
        player.reset();
        log.reset();
        engine::PlayerPrefs::Reload();
        engine::Debug::SetConsoleEnabled(true);
        engine::Application::Reset();
    }
    void Frame(double dt = 0.02) {
        // The clock moves before the step, so the frame already sees the new time.
        clock->Advance(dt);
        player->Step(dt);
    }
    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    TempDir dir;
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<LogCapture> log;
};

}  // namespace kivtest
