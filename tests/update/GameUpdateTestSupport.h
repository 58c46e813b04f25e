// Shared set-up of the hot-update driver tests: the version tests' player, roots and content
// server, a package at version 1.0.0, the native bridge with the storage class answering what the
// test sets, and an update site (files below "/res/", a copy below "/backup/res/", the version
// manifest at "/v.manifest" and the project manifest at "/p.manifest").
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EventCenter.h"
#include "core/NativeMgr.h"
#include "engine/SceneObject.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "sdk/JavaRegistry.h"
#include "update/GameUpdateHelper.h"
#include "update/GameUpdateMgr.h"
#include "update/VersionData.h"
#include "update/VersionTestSupport.h"

namespace updatetest {

namespace fs = std::filesystem;

// A zip archive of the entries, as bytes.
inline std::string ZipBytes(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(scratch.parent_path());
    int err = 0;
    zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (archive == nullptr) return {};
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    std::string out = versiontest::Read(scratch);
    fs::remove(scratch);
    return out;
}

// Script helpers of the relay tests: `record(id)` makes a function that appends "id:arg,arg" to
// `seen`, and `count(id)` counts the entries of an id.
inline constexpr const char* kEventRecorderScript = R"(
            seen = {}
            function record(id)
                return function(...)
                    local parts = {}
                    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
                    seen[#seen + 1] = id .. ':' .. table.concat(parts, ',')
                end
            end
            function count(id)
                local n = 0
                for _, s in ipairs(seen) do if s:match('^(%d+):') == tostring(id) then n = n + 1 end end
                return n
            end
        )";

class GameUpdateTestBase : public versiontest::VersionTestBase {
protected:
    using Mgr = Framework::HotUpdate::GameUpdateMgr;

    void SetUp() override {
        VersionTestBase::SetUp();
        Framework::EventCenter::Cleanup();
        Mgr::Instance().ResetForTesting();
        Framework::HotUpdate::GameUpdateHelper::SetInstance(nullptr);
        sdk::JavaRegistry::Reset();
        sdk::JavaRegistry::Register(Mgr::kStorageJavaClass, Mgr::kAvailableInternalSizeMethod, [this](const std::string&) -> std::int64_t {
            if (storageThrows) throw sdk::JavaException("java.lang.IllegalStateException", "no storage service");
            return freeBytes;
        });
        engine::SceneObject::Create("NativeBridge")->AddComponent<Framework::NativeMgr>();
        Package("1.0.0");
    }
    void TearDown() override {
        Mgr::Instance().ResetForTesting();
        Framework::HotUpdate::GameUpdateHelper::SetInstance(nullptr);
        Framework::EventCenter::Cleanup();
        sdk::JavaRegistry::Reset();
        VersionTestBase::TearDown();
    }

    struct SiteFile {
        std::string path;
        std::string bytes;
        int ver = 1;
    };

    // Publishes the files and both manifests; `assets` false leaves the project manifest's list
    // empty.
    void Site(const std::string& version, const std::vector<SiteFile>& files, bool assets = true) {
        Framework::HotUpdate::ResponseProjectManifestData project;
        project.appUrl = "https://apps.example/kiv.apk";
        project.packageUrl = server.Url("/res");
        project.packageUrl_backup = server.Url("/backup/res");
        project.version = version;
        project.versionName = "v" + version;
        for (const auto& f : files) {
            versiontest::Write(dir.path() / "site" / "res" / f.path, f.bytes);
            versiontest::Write(dir.path() / "backup" / "res" / f.path, f.bytes);
            if (assets) {
                project.assets.push_back({f.path, Framework::MD5Hash::Get(f.bytes), static_cast<std::int32_t>(f.bytes.size()), f.ver});
            }
        }
        server.ServeFolder(dir.path() / "site");
        server.ServeBackupFolder(dir.path() / "backup");
        server.SetFile("/v.manifest", R"({"version":")" + version + R"("})");
        server.SetFile("/p.manifest", project.ToJson());
    }
    // A small update to 1.0.1: a new text file and an archive of two more.
    std::vector<SiteFile> SmallUpdate() {
        return {{"demo/new.txt", "new text", 1},
                {"demo/pack.zip", ZipBytes(dir.path() / "scratch.zip", {{"demo/a.txt", "from the archive"}, {"demo/b/c.txt", "deeper"}}), 2}};
    }

    void Check() { Mgr::Instance().CheckUpdate(server.Url("/v.manifest"), server.Url("/p.manifest")); }

    fs::path Res() const { return Framework::FileUtils::LocalResRootPath(); }
    fs::path Temp() const { return Framework::FileUtils::LocalTempResRootPath(); }
    std::string RecordVersion() const {
        if (!fs::exists(Res() / "version")) return "none";
        return Framework::HotUpdate::ResponseVersionManifestData::FromJson(versiontest::Read(Res() / "version"))->version;
    }
    int StorageQueries() const {
        int n = 0;
        for (const auto& call : sdk::JavaRegistry::Calls()) n += call.method == Mgr::kAvailableInternalSizeMethod ? 1 : 0;
        return n;
    }

    std::int64_t freeBytes = std::int64_t{1} << 40;
    bool storageThrows = false;
};

}  // namespace updatetest
