// Shared set-up of the in-game download tests: the hot-update tests' player, roots, native bridge
// and content server, a new in-game manager, and an in-game site (files below "/res/", a copy below
// "/backup/res/", the in-game manifest at "/ingame.manifest").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "update/DownloadManifestData.h"
#include "update/GameUpdateTestSupport.h"
#include "update/InGameUpdateMgr.h"

namespace ingametest {

namespace fs = std::filesystem;

class InGameTestBase : public updatetest::GameUpdateTestBase {
protected:
    using InGame = Framework::InGameUpdate::InGameUpdateMgr;

    void SetUp() override {
        GameUpdateTestBase::SetUp();
        InGame::Instance().ResetForTesting();
    }
    void TearDown() override {
        InGame::Instance().ResetForTesting();
        GameUpdateTestBase::TearDown();
    }

    struct GroupFile {
        std::string path;
        std::string bytes;
    };
    static Framework::Download::DownloadFileInfo Info(const GroupFile& f) {
        return {f.path, Framework::MD5Hash::Get(f.bytes), static_cast<std::int32_t>(f.bytes.size()), 1};
    }
    // Publishes the files (both roots) and the in-game manifest that lists them.
    void InGameSite(const std::vector<GroupFile>& files, const std::string& version = "1") {
        Framework::InGameUpdate::DownloadManifestData manifest;
        manifest.version = version;
        manifest.packageUrl = server.Url("/res");
        manifest.packageUrl_backup = server.Url("/backup/res");
        for (const auto& f : files) {
            versiontest::Write(dir.path() / "site" / "res" / f.path, f.bytes);
            versiontest::Write(dir.path() / "backup" / "res" / f.path, f.bytes);
            manifest.assets.push_back(Info(f));
        }
        server.ServeFolder(dir.path() / "site");
        server.ServeBackupFolder(dir.path() / "backup");
        server.SetFile("/ingame.manifest", manifest.ToJson());
    }
    // The local download manifest as an earlier run left it.
    static void HeldBefore(const std::vector<GroupFile>& files) {
        Framework::InGameUpdate::LocalDownloadManifestData local;
        local.Init();
        for (const auto& f : files) {
            local.AddDownloadItem(Info(f));
            versiontest::Write(fs::path(Framework::FileUtils::LocalResRootPath()) / f.path, f.bytes);
        }
        ASSERT_TRUE(local.Save());
    }
    std::string ManifestUrl() const { return server.Url("/ingame.manifest"); }
    fs::path Temp2() const { return Framework::FileUtils::LocalTempResRootPath2(); }
};

}  // namespace ingametest
