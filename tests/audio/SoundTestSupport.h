// Shared set-up of the sound manager tests: a player on a manual clock; a package folder with the
// master banks, "ui", "music", "voice-zh" and "voice-zh-audioout" (each with its ".assets"
// companion); a persistent folder that can hold hot-update copies; the resource registry in Direct
// mode reading text from the project folder; the sound manager on a starter object.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/SonraAudioMgr.h"
#include "audio/SonraBankRegistry.h"
#include "core/MainThreadRunner.h"
#include "engine/Application.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "middleware/audio/RuntimeManager.h"
#include "middleware/audio/SonraTestControl.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "startup/OSDef.h"

namespace soundtest {

namespace fs = std::filesystem;

inline const char* kEventTable = R"({ "ds": [
    { "eN": "event:/ui/click", "bN": "ui" },
    { "eN": "event:/ui/open", "bN": "ui" },
    { "eN": "event:/music/main", "bN": "music" },
    { "eN": "event:/voice/hello", "bN": "voice-zh" },
    { "eN": "event:/language/zh/voice/hello", "bN": "voice-zh" },
    { "eN": "event:/voice/far", "bN": "voice-zh-audioout" } ] })";

class SoundTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mw::audio::SonraTestControl::Reset();
        Framework::MainThreadRunner::ResetQuittingForTesting();
        Framework::FileUtils::ResetForTesting();
        Framework::OSDef::isEditor = false;
        // The text resources come from the project folder (Direct mode), the banks from the
        // package folder that the stand-in reads for "file:///android_asset/".
        engine::Application::SetIsEditor(true);
        engine::Application::SetDataPath(dir.str() + "/project/Assets");
        Framework::FileUtils::Init();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::ResourceCache::Instance().Init(engine::SceneObject::Create("loaders"), Framework::ResourceLoadMode::Direct);

        const char* buses = R"({ "events": [], "buses": [ "bus:/music", "bus:/effect/speech" ] })";
        WriteBank("banks/master.strings.bank", R"({ "events": [] })");
        WriteBank("banks/master.assets.bank", R"({ "events": [] })");
        WriteBank("banks/master.bank", buses);
        WriteBank("banks/ui.bank", R"({ "events": [
            { "path": "event:/ui/click", "length": 0.3, "bus": "bus:/effect" },
            { "path": "event:/ui/open", "length": 0.3, "bus": "bus:/effect" } ] })");
        WriteBank("banks/ui.assets.bank", R"({ "events": [] })");
        WriteBank("banks/music.bank", R"({ "events": [ { "path": "event:/music/main", "looping": true, "bus": "bus:/music" } ] })");
        WriteBank("banks/music.assets.bank", R"({ "events": [] })");
        WriteBank("language/zh/banks/voice-zh.bank", R"({ "events": [
            { "path": "event:/language/zh/voice/hello", "length": 1.0, "bus": "bus:/effect/speech" },
            { "path": "event:/voice/hello", "length": 1.0, "bus": "bus:/effect/speech" } ] })");
        WriteBank("language/zh/banks/voice-zh.assets.bank", R"({ "events": [] })");
        WriteBank("language/zh/audioout/banks/voice-zh-audioout.bank", R"({ "events": [
            { "path": "event:/voice/far", "length": 1.0, "bus": "bus:/effect/speech" } ] })");
        WriteBank("language/zh/audioout/banks/voice-zh-audioout.assets.bank", R"({ "events": [] })");
        WriteText("config/sonra_event_config.txt", kEventTable);

        starter = engine::SceneObject::Create("starter");
        mgr = starter->AddComponent<Kiv::SonraAudioMgr>();
    }
    void TearDown() override {
        mw::audio::SonraTestControl::WaitForCallbacks();
        EngineTest::TearDown();
        Kiv::SonraBankRegistry::getBankPath = nullptr;
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::FileUtils::ResetForTesting();
        mw::audio::SonraTestControl::Reset();
    }

    // A bank file in the package folder, below the platform folder.
    void WriteBank(const std::string& relative, const std::string& text) { Write(dir.path() / "package/Android" / relative, text); }
    // A hot-update copy below the local resource root.
    void WriteLocalBank(const std::string& relative, const std::string& text) {
        Write(fs::path(Framework::FileUtils::LocalResRootPath()) / relative, text);
    }
    // A text resource as the Direct loader finds it.
    void WriteText(const std::string& resPath, const std::string& text) {
        Write(dir.path() / "project" / Framework::FileUtils::DirectRootPath / resPath, text);
    }
    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The table read without the resource registry, and the master banks loaded.
    void InitDirect(const std::string& table = kEventTable) {
        for (const std::string& name : *Kiv::SonraAudioMgr::MasterBankNames()) Kiv::SonraBankRegistry::LoadBank(name);
        mgr->ApplyEventTable(true, table);
    }
    int RefCount(const std::string& bank) {
        const auto& banks = mw::audio::RuntimeManager::LoadedBanks();
        const auto it = banks.find(bank);
        return it == banks.end() ? 0 : it->second.refCount;
    }
    std::string BankNames() {
        std::string out;
        for (const auto& [name, loaded] : mw::audio::RuntimeManager::LoadedBanks()) out += (out.empty() ? "" : " ") + name;
        return out;
    }
    // One frame, then whatever the middleware's thread queued meanwhile has been handed over.
    void Tick() {
        Frame();
        mw::audio::SonraTestControl::WaitForCallbacks();
    }
    // Ticks until `done` holds, at most `limit`; the number of ticks run.
    template <class F>
    int FramesUntil(F done, int limit = 50) {
        int n = 0;
        while (!done() && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }

    engine::SceneObject* starter = nullptr;
    Kiv::SonraAudioMgr* mgr = nullptr;
};

}  // namespace soundtest
