// Shared set-up of the version and unpack tests: the download tests' player, the path roots on the
// test's persistent folder, a new version manager, a running content server, the package version
// and whole-file text helpers.
#pragma once

#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MainThreadRunner.h"
#include "resources/FileUtils.h"
#include "support/ContentServer.h"
#include "update/DownloadTestSupport.h"
#include "update/VersionMgr.h"

namespace versiontest {

inline std::string Read(const std::filesystem::path& path) {
    const auto bytes = kivtest::ReadBinaryFile(path);
    return {bytes.begin(), bytes.end()};
}
inline void Write(const std::filesystem::path& path, const std::string& text) {
    kivtest::WriteBinaryFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A folder on a small file system of its own (64 KiB), unmounted when it goes; `mounted` is false
// where the test may not mount one.
struct SmallFileSystem {
    explicit SmallFileSystem(std::filesystem::path folder) : path(std::move(folder)) {
        std::filesystem::create_directories(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted) ::umount(path.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    std::filesystem::path path;
    bool mounted = false;
};

class VersionTestBase : public downloadtest::DownloadTestBase {
protected:
    void SetUp() override {
        downloadtest::DownloadTestBase::SetUp();
        Framework::FileUtils::ResetForTesting();
        Framework::FileUtils::Init();
        Framework::HotUpdate::VersionMgr::Instance().ResetForTesting();
        server.SetStallTime(std::chrono::seconds(20));
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        server.Stop();
        Framework::HotUpdate::VersionMgr::Instance().ResetForTesting();
        Framework::FileUtils::ResetForTesting();
        downloadtest::DownloadTestBase::TearDown();
    }
    // The built-in package version.
    void Package(const std::string& version) {
        Write(dir.path() / "package" / "Resources" / "version.txt", R"({"version":")" + version + R"("})");
    }
    // Runs the update check on the version manifest `body` until it has finished.
    bool CheckVersion(const std::string& body) {
        server.SetFile("/v.manifest", body);
        bool done = false;
        Framework::MainThreadRunner::Instance()->StartRoutine(Framework::HotUpdate::VersionMgr::Instance().LoadRemoteVersionCode(
            server.Url("/v.manifest"), nullptr, [&](const auto&) { done = true; }));
        return FramesUntil([&] { return done; });
    }

    kivtest::ContentServer server;
};

}  // namespace versiontest
