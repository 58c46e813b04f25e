// kiv-client runs in-process: each test starts from what a new process would start with (the
// runs share the engine's and the client's singletons), with the run's log kept for the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "engine/ServiceLoop.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/DynImageCache.h"
#include "resources/FileUtils.h"
#include "update/VersionMgr.h"
#include "resources/ResourceCache.h"
#include "startup/OSDef.h"
#include "support/TempDir.h"

namespace kivtest {

class ClientRun : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        log.reset();
        Reset();
        engine::Debug::SetConsoleEnabled(true);
    }
    // What one process would start without (the in-process runs share the singletons).
    void Reset() {
        engine::Application::Reset();
        engine::Debug::SetConsoleEnabled(false);
        engine::PlayerPrefs::Reload();
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        Framework::CLogger::ResetForTesting();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::DynImageCache::Instance().ResetForTesting();
        Framework::BundleBinaryLoader::ResetStatics();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        Framework::FileUtils::ResetForTesting();
        Framework::HotUpdate::VersionMgr::Instance().ResetForTesting();
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        log = std::make_unique<LogCapture>();
    }
    int Lines(const std::string& part) const { return log->Count(engine::LogType::Log, part); }

    TempDir dir;
    std::unique_ptr<LogCapture> log;
};

}  // namespace kivtest
