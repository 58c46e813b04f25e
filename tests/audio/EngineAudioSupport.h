// Shared set-up of the engine-audio tests: a player on a manual clock; WAV clips packed by the
// packer's library into one asset bundle each below the package folder ("audio/<name>"); the
// resource registry in bundle mode reading them through the engine's web requests; the
// engine-audio manager and the external-audio player on a starter object.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "audio/AudioMgr.h"
#include "audio/OuterAudioMgr.h"
#include "core/CLogger.h"
#include "engine/AssetBundle.h"
#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/MediaTestControl.h"
#include "engine/SceneObject.h"
#include "engine/ServiceLoop.h"
#include "engine/Transform.h"
#include "pack/BundleBuilder.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "startup/OSDef.h"
#include "support/WavFile.h"

namespace audiotest {

namespace fs = std::filesystem;

// A mono WAV file of `seconds` at 8 kHz.
inline std::string Wav(double seconds) { return kivtest::MonoWav(static_cast<int>(seconds * 8000)); }

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class EngineAudioTest : public kivtest::EngineTest {
protected:
    // Clip name → length in seconds; "ab" lets a stop by substring be seen.
    std::map<std::string, double> Clips() const {
        return {{"bgm", 2.0}, {"town", 2.0}, {"a", 0.1}, {"ab", 1.0}, {"b", 0.1}, {"long", 1.0}};
    }

    void SetUp() override {
        EngineTest::SetUp();
        engine::MediaTestControl::Reset();
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        Framework::CLogger::ResetForTesting();
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Framework::FileUtils::ResetForTesting();
        Framework::FileUtils::Init();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::ResourceCache::Instance().Init(engine::SceneObject::Create("loaders"), Framework::ResourceLoadMode::AssetBundle);

        const fs::path src = dir.path() / "src";
        std::string map = R"({"assetRoot": "Assets/GameAssets/", "bundles": [)";
        bool first = true;
        for (const auto& [name, seconds] : Clips()) {
            WriteFile(src / "audio" / (name + ".wav"), Wav(seconds));
            map += std::string(first ? "" : ",") + R"({"name": "audio/)" + name + R"(", "assets": ["audio/)" + name + R"(.wav"]})";
            first = false;
        }
        WriteFile(src / "audio" / "notes.txt", "no sound");
        map += R"(, {"name": "audio/notes", "assets": ["audio/notes.txt"]}]})";
        WriteFile(src / "bundles.json", map);
        kivpack::BuildOptions options;
        options.src = src;
        options.out = dir.path() / "package" / "Android";
        const auto built = kivpack::BuildBundles(options);
        ASSERT_TRUE(built.ok) << built.error;

        starter = engine::SceneObject::Create("starter");
        audio = starter->AddComponent<Framework::AudioMgr>();
        outer = starter->AddComponent<Framework::OuterAudioMgr>();
    }
    void TearDown() override {
        player.reset();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::BundleBinaryLoader::ResetStatics();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        Framework::FileUtils::ResetForTesting();
        Framework::CLogger::ResetForTesting();
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        engine::MediaTestControl::Reset();
        Framework::AudioMgr::DEFAULT_BG_VOLUME = 1.0f;
        Framework::AudioMgr::LOW_BG_VOLUME = 0.1f;
        EngineTest::TearDown();
    }

    // One frame, with a moment for the web requests' worker.
    void Tick() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }
    // Ticks until `done` holds, at most `limit`; false when it never did.
    template <class F>
    bool TicksUntil(F done, int limit = 400) {
        for (int i = 0; i < limit && !done(); ++i) Tick();
        return done();
    }
    // Ticks until every load the registry runs has ended.
    void Settle() {
        TicksUntil([] { return !Framework::ResourceCache::Instance().IsInLoading(); });
        Frames(3);
    }

    std::shared_ptr<Framework::Resource> Res(const std::string& name) {
        return Framework::ResourceCache::Instance().GetResourceNoLoadIfNotExists("audio/" + name);
    }
    int RefCount(const std::string& name) {
        const auto res = Res(name);
        return res ? res->RefCount() : 0;
    }
    std::string ClipOf(const engine::AudioSource* source) {
        return source != nullptr && source->clip() != nullptr ? source->clip()->GetName() : "";
    }

    engine::SceneObject* starter = nullptr;
    Framework::AudioMgr* audio = nullptr;
    Framework::OuterAudioMgr* outer = nullptr;
};

}  // namespace audiotest
