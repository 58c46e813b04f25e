#include "app/Client.h"

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "app/Heartbeat.h"
#include "bindings/AllTypes.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Player.h"
#include "engine/RenderLog.h"
#include "engine/SystemInfo.h"
#include "engine/SceneDescription.h"
#include "engine/SceneManager.h"
#include "engine/ui/UiDump.h"
#include "engine/ui/UiTypes.h"
#include "sdk/JavaPlayer.h"
#include "sdk/MemoryStatsStandIn.h"
#include "sdk/StorageStandIn.h"
#include "sdk/VmxJavaStandIn.h"
#include "startup/entry/EntryTypes.h"

namespace kiv::app {

namespace {

// Run time for the scripts, in seconds.
constexpr const char* kSecondsVariable = "KIV_CLIENT_SECONDS";
// The content server to update from, for the scripts; unset without --update-url.
constexpr const char* kUpdateUrlVariable = "KIV_UPDATE_URL";
// How long the player waits past --seconds for the package to quit by itself.
constexpr double kQuitGraceSeconds = 1.0;

extern "C" void OnQuitSignal(int) { engine::Player::RequestQuitFromSignal(); }

// Installs the quit handlers for the run and puts the previous ones back afterwards.
class QuitSignals {
public:
    QuitSignals() {
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~QuitSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

void RegisterClientTypes() {
    Framework::RegisterAllTypes();
    engine::RegisterType<demo::Heartbeat>();
    engine::RegisterUiTypes();
    Kiv::RegisterEntryTypes();
}

int RunClient(const ClientOptions& options) {
    const std::string package = Absolute(options.package.empty() ? DefaultPackageDir() : options.package);
    const std::string data = Absolute(options.data.empty() ? DefaultDataDir() : options.data);
    const std::string scenes = package + "/" + engine::SceneDescription::kFileName;

    std::error_code ec;
    if (!std::filesystem::is_directory(package, ec)) {
        engine::Debug::LogError("kiv-client: the package folder " + package + " does not exist");
        return 2;
    }
    engine::Application::SetStreamingAssetsPath(package);
    engine::Application::SetDataPath(package);
    engine::Application::SetPersistentDataPath(data);
    engine::Application::SetTemporaryCachePath(data + "/cache");
    RegisterClientTypes();
    const double runFor = options.seconds > 0 ? options.seconds : 3.0;
    demo::Heartbeat::SetDefaultQuitAfter(runFor);
    // The scripts read how long to run from the environment (the sample bootstrap script quits
    // itself after it).
    ::setenv(kSecondsVariable, std::to_string(runFor).c_str(), 1);
    if (options.updateUrl.empty()) {
        ::unsetenv(kUpdateUrlVariable);
    } else {
        ::setenv(kUpdateUrlVariable, options.updateUrl.c_str(), 1);
    }
    // The phone's storage class answers the free bytes of the data folder.
    sdk::StorageStandIn::Register(data);
    // The maker's memory-statistics class answers the process's memory for the debug overlay.
    sdk::MemoryStatsStandIn::Register();
    // The player's activity and the voice SDK's Java part, which mainland builds start.
    sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
    sdk::VmxJavaStandIn::Install();

    std::vector<engine::InputReplay::Entry> replay;
    if (!options.input.empty()) {
        std::string why;
        if (!engine::InputReplay::Load(options.input, replay, why)) {
            engine::Debug::LogError("kiv-client: " + why);
            return 2;
        }
        // Before any script state exists, so that the scripts get the test-input module too.
        engine::InputInjector::SetTestInputEnabled(true);
    }

    // Before any script state exists, so that the scripts get the test-render module.
    engine::RenderTestControl::SetScriptControlEnabled(!options.renderLog.empty());

    QuitSignals signals;
    engine::Player player;
    engine::InputReplay::QueueAll(replay);
    std::string error;
    if (!engine::SceneDescription::AddBuildScenesFromFile(scenes, &error)) {
        engine::Debug::LogError("kiv-client: " + error);
        return 2;
    }
    if (engine::SceneManager::sceneCountInBuildSettings() == 0) {
        engine::Debug::LogError("kiv-client: " + scenes + " lists no scenes");
        return 2;
    }
    engine::Debug::Log("kiv-client: package " + package + ", data " + data);
    engine::SceneManager::LoadScene(0);

    engine::Player::RunLimits limits;
    limits.maxFrames = options.frames;
    // The package quits itself after --seconds (its scripts read it above); the limit is the
    // backstop for a package that does not.
    limits.maxSeconds = options.seconds > 0 ? options.seconds + kQuitGraceSeconds : -1;
    limits.fast = options.fast;
    // What to print after given frames, and after the last one.
    std::vector<std::pair<std::vector<long>, std::function<void()>>> prints;
    if (auto format = engine::UiDump::ParseFormat(options.uiDump)) {
        prints.emplace_back(options.uiDumpAt, [format = *format] { Print(engine::UiDump::Write(format)); });
    }
    if (!options.renderLog.empty()) {
        prints.emplace_back(options.renderLogAt, [json = options.renderLog == "json"] {
            Print(json ? engine::RenderLog::Json().dump(2) + "\n" : engine::RenderLog::Text());
        });
    }
    if (!prints.empty()) {
        limits.afterFrame = [prints](long frame) {
            for (const auto& [at, print] : prints) {
                if (std::find(at.begin(), at.end(), frame) != at.end()) print();
            }
        };
        limits.beforeShutdown = [prints] {
            for (const auto& [at, print] : prints) {
                if (at.empty()) print();
            }
        };
    }
    return player.Run(limits);
}

}  // namespace kiv::app
