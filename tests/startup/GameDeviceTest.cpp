/*
 * Runs a GameDevice component through wake, pause, destroy and quit of an engine player, and
 * checks the static flags isRunning and isFront, the log lines and whether LocalStorage reached
 * the disk. On quit, isRunning turns false first, then the socket disposer runs, then local
 * storage is saved. A disposer that is missing or throws must not prevent that save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/LoggerTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "startup/GameDevice.h"
#include "startup/LocalStorage.h"
#include "startup/OSDef.h"

using Framework::GameDevice;
using Framework::LocalStorage;

class GameDeviceTest : public kivtest::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        Framework::CLogger::Init();
        // The flags and the disposer are static and outlive a test, so each test starts by
        // resetting them.
        GameDevice::isRunning = false;
        GameDevice::isFront = false;
        GameDevice::SetSocketDisposer(nullptr);
    }
    void TearDown() override {
        // The disposer of the quit test refers to that test's local variables and must not stay
        // installed for a later test.
        GameDevice::SetSocketDisposer(nullptr);
        LoggerTest::TearDown();
    }
    // The wake happens inside AddComponent: the flags are already set when this returns.
    GameDevice* Add() { return engine::SceneObject::Create("start")->AddComponent<GameDevice>(); }
    bool Saved() {
        // Reloads the prefs first, so that the answer rests on what was saved.
        engine::PlayerPrefs::Reload();
        return LocalStorage::Instance().GetString("k", "") == "v";
    }
};

TEST_F(GameDeviceTest, WakePauseAndDestroy) {
    player->Pause(true);  // before the wake: nothing
    EXPECT_FALSE(GameDevice::isFront);
    EXPECT_TRUE(GeneralLines("[INFO：").empty());

    GameDevice* device = Add();
    EXPECT_TRUE(GameDevice::isRunning);
    EXPECT_TRUE(GameDevice::isFront);
    EXPECT_EQ(log->Count(engine::LogType::Log, "<color=#00ff00>Start App</color>"), 1);

    player->Pause(true);
    EXPECT_FALSE(GameDevice::isFront);
    player->Pause(false);
    EXPECT_TRUE(GameDevice::isFront);
    // The whole list is compared, so the pause before the wake must have left no line.
    EXPECT_EQ(GeneralLines("[INFO："),
              (std::vector<std::string>{"Start App", "GameDevice isFront = False", "GameDevice isFront = True"}));

    engine::Object::Destroy(device);
    Frame();
    EXPECT_EQ(GeneralLines("[INFO：").back(), "Destroy App!");
}

TEST_F(GameDeviceTest, QuitClosesConnectionsThenSaves) {
    Add();
    LocalStorage::Instance().SetString("k", "v");
    std::vector<std::string> order;
    GameDevice::SetSocketDisposer([&] {
        // The prefs file serves as a clock: if it does not exist yet, the disposer ran before the
        // save.
        order.push_back(std::filesystem::exists(dir.str() + "/persistent/playerprefs.json") ? "saved" : "not saved");
        EXPECT_FALSE(GameDevice::isRunning);  // workers see the stop before the sockets close
    });
    // Leaves isFront false before the quit. The Pause(false) after it would turn it true if the
    // device still listened.
    player->Pause(true);
    player->Shutdown();
    EXPECT_EQ(order, std::vector<std::string>{"not saved"});
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(GeneralLines("[WARN：").empty());
    player->Pause(false);  // after quit: nothing
    EXPECT_FALSE(GameDevice::isFront);
    EXPECT_NE(General().find("]Quit App!\r\n"), std::string::npos);
}

TEST_F(GameDeviceTest, LocalStorageIsSavedEvenWhenTheSocketManagerIsMissingOrFails) {
    struct Case {
        const char* name;
        GameDevice::SocketDisposer disposer;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"missing", nullptr, "SocketMgr is not available: no connection was closed"},
        {"failing", [] { throw std::runtime_error("socket 3 would not close"); }, "socket 3 would not close"},
    };
    for (const auto& c : cases) {
        // Removes the "v" that the previous case saved; otherwise Saved() could succeed without a
        // new save.
        LocalStorage::Instance().DeleteAllLocalData();
        LocalStorage::Instance().Save();
        Add();
        GameDevice::SetSocketDisposer(c.disposer);
        LocalStorage::Instance().SetString("k", "v");
        player->Shutdown();
        // An exception from the disposer is caught and its text becomes the one warning.
        EXPECT_EQ(GeneralLines("[WARN："), std::vector<std::string>{c.warning}) << c.name;
        EXPECT_TRUE(Saved()) << c.name;
        // A fresh run for the next case.
        player.reset();
        // Warnings are compared as a whole list, so the first case's warning must not show up in
        // the second.
        Framework::CLogger::ResetForTesting();
        Framework::CLogger::Init();
        player = std::make_unique<engine::Player>(clock);
    }
}

TEST(OSDef, Constants) {
    EXPECT_EQ(Framework::OSDef::RunOS, "Android");
    EXPECT_FALSE(Framework::OSDef::isEditor);
    // Follows the pointer size of the build: 8 bytes means true, 4 means false.
    EXPECT_EQ(Framework::OSDef::is64Cpu, sizeof(void*) == 8);
    // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(Framework::OSDef::IOS, "IOS");
}
