// Shared set-up of the resource tests: a temporary folder as package and persistent folder, a
// player on a manual clock, a capture of the log, and bundles built with the packer's library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/ServiceLoop.h"
#include "engine/Time.h"
#include "pack/BundleBuilder.h"
#include "pack/BundleWriter.h"
#include "engine/SceneObject.h"
#include "engine/TextAsset.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/BundleCache.h"
#include "resources/FileUtils.h"
#include "startup/OSDef.h"
#include "core/CLogger.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"
#include "support/TempDir.h"

namespace restest {

namespace fs = std::filesystem;

class TempDir : public kivtest::TempDir {
public:
    TempDir() : kivtest::TempDir("kiv-res-test") {}
};

inline void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    kivtest::WriteBinaryFile(path, bytes);
}
inline void WriteText(const fs::path& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}
inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) { return kivtest::ReadBinaryFile(path); }
inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// 16-bit mono PCM, 4 frames at 8 kHz.
inline std::vector<std::uint8_t> SmallWav() {
    std::vector<std::uint8_t> v = {'R', 'I', 'F', 'F'};
    auto put = [&](std::uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    put(4 + 8 + 16 + 8 + 8, 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    put(8, 4);
    for (int i = 0; i < 4; ++i) put(static_cast<std::uint32_t>(i * 1000), 2);
    return v;
}

// Error and warning lines logged while it lives.
class LogCapture {
public:
    LogCapture() {
        id_ = engine::Application::AddLogHandler([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard lock(mutex_);
            entries_.push_back({m, t});
        });
    }
    ~LogCapture() { engine::Application::RemoveLogHandler(id_); }
    int Count(engine::LogType type, const std::string& part = {}) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [m, t] : entries_) n += t == type && m.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    int Errors(const std::string& part = {}) const { return Count(engine::LogType::Error, part); }
    int Warnings(const std::string& part = {}) const { return Count(engine::LogType::Warning, part); }
    int Infos(const std::string& part = {}) const { return Count(engine::LogType::Log, part); }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, engine::LogType>> entries_;
    engine::Application::HandlerId id_;
};

// Packs the bundles that <src>/bundles.json describes into `out`; a failed build fails the test.
inline kivpack::BuildResult PackBundles(const fs::path& src, const fs::path& out) {
    kivpack::BuildOptions options;
    options.src = src;
    options.out = out;
    auto result = kivpack::BuildBundles(options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

// One asset of a bundle made in memory.
inline kivpack::AssetInput TextAssetInput(const std::string& name, const std::string& text) {
    return {name, "text", Bytes(text), nullptr};
}
inline kivpack::AssetInput AudioAssetInput(const std::string& name) { return {name, "audio", SmallWav(), nullptr}; }

// Every test starts from a fresh engine, fresh roots and no manifest, with a player on a manual
// clock; the registry's load mode is set through SetMode.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::Reset();
        engine::Debug::SetConsoleEnabled(false);
        engine::Application::SetDataPath(dir.str() + "/app");
        engine::Application::SetPersistentDataPath(dir.str() + "/persistent");
        engine::Application::SetTemporaryCachePath(dir.str() + "/cache");
        engine::Application::SetStreamingAssetsPath(dir.str() + "/package");
        Framework::CLogger::ResetForTesting();  // log files in this test's folder
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Framework::FileUtils::ResetForTesting();
        Framework::FileUtils::Init();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        SetMode(Framework::ResourceLoadMode::AssetBundle);
        log = std::make_unique<LogCapture>();
    }
    void TearDown() override {
        log.reset();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::BundleBinaryLoader::ResetStatics();
        Framework::CLogger::ResetForTesting();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        Framework::FileUtils::ResetForTesting();
        player.reset();
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        engine::Debug::SetConsoleEnabled(true);
        engine::Application::Reset();
    }
    // A fresh registry in `mode`, its components on a new host object.
    void SetMode(Framework::ResourceLoadMode mode, bool supportCaching = false) {
        Framework::ResourceCache::Instance().ResetForTesting();
        registryHost = engine::SceneObject::Create("registry");
        Framework::ResourceCache::Instance().Init(registryHost, mode, supportCaching);
    }
    void Frame(double dt = 0.02) {
        clock->Advance(dt);
        player->Step(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Installs a manifest of `entries` (bundle file names with ".data") as the main manifest.
    void InstallManifest(std::vector<engine::AssetBundleManifest::Entry> entries) {
        std::string err;
        auto manifest = engine::AssetBundleManifest::FromEntries(std::move(entries), &err);
        ASSERT_TRUE(manifest) << err;
        auto res = BundleResource("manifest" + std::to_string(++manifestCount_),
                                  {{"assetbundlemanifest", "manifest", Bytes(manifest->ToJson()), nullptr}});
        Framework::AssetBundleDependency::Instance().InitMainManifest(res);
    }

    // Writes a bundle file of the given assets under the test folder and returns its path.
    fs::path MakeBundle(const std::string& bundleName, std::vector<kivpack::AssetInput> assets) {
        const fs::path file = dir / ("bundles/" + bundleName);
        std::string err;
        if (!kivpack::WriteBundle(file, bundleName, std::move(assets), err)) ADD_FAILURE() << err;
        return file;
    }
    // A done, successful bundle resource holding the loaded bundle.
    std::shared_ptr<Framework::Resource> BundleResource(const std::string& realPath, std::vector<kivpack::AssetInput> assets) {
        auto res = Framework::Resource::New();
        res->SetRealPath(realPath);
        res->SetResType(Framework::ResourceType::ASSET_BUNDLE);
        auto bundle = engine::AssetBundle::LoadFromFile(MakeBundle(realPath + ".data", std::move(assets)).string());
        EXPECT_TRUE(bundle) << realPath;
        res->SetAssetBundle(bundle);
        res->SetIsDone(true);
        return res;
    }

    TempDir dir;
    int manifestCount_ = 0;
    engine::SceneObject* registryHost = nullptr;
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<LogCapture> log;
};

}  // namespace restest
