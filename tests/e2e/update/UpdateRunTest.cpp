// kiv-client updating the sample package before play, run as the program it is: against the
// kiv-content-server program on the build's update site, and killed (SIGKILL) during a slow
// download and again during the unpack, against a content server in the test that counts the
// bytes it sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/UpdatePack.h"
#include "support/ChildProcess.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"

extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;

using Program = kivtest::ChildProcess;

std::string Client() { return std::string(KIV_BUILD_DIR) + "/app/kiv-client"; }

Program RunClient(const std::string& url, const fs::path& data, const std::string& seconds) {
    return Program({Client(), "--update-url", url, "--data", data.string(), "--seconds", seconds});
}

TEST(UpdateRun, TheSampleUpdatesFromTheContentServerOnceAndKeepsTheNewGreetingAndItsInGameGroup) {
    kivtest::TempDir dir;
    const std::string site = std::string(KIV_BUILD_DIR) + "/update/demo";
    // Paced, so that the download spans frames and shows its progress.
    Program server({std::string(KIV_BUILD_DIR) + "/tools/kiv-content-server", "--root", site, "--backup", site, "--rate", "1000"});
    ASSERT_TRUE(server.ReadUntil("http://"));
    const std::string url = server.lines.front();

    Program first = RunClient(url, dir.path() / "data", "5");
    EXPECT_EQ(first.Finish(), 0);
    EXPECT_TRUE(first.Before("[bootstrap] version 1.0.0", "update installed")) << first.All();
    const auto progress = first.Matching(R"(\[bootstrap\] update \d+% \d+/498$)");
    EXPECT_FALSE(progress.empty()) << first.All();
    EXPECT_TRUE(first.Before("update installed, version 1.0.1", "[bootstrap] greeting:")) << first.All();
    EXPECT_EQ(first.Matching(R"(\[bootstrap\] greeting: Hello from the hot update: this greeting came with version 1\.0\.1\.)").size(), 1u)
        << first.All();
    // Then the in-game group, from the same server.
    const std::string story = "[bootstrap] extra: A story that the sample downloads during play, in the in-game group \"demo/extra\".";
    EXPECT_TRUE(first.Before("update installed, version 1.0.1", "[bootstrap] in-game demo/extra: 1669 bytes to fetch")) << first.All();
    EXPECT_FALSE(first.Matching(R"(\[bootstrap\] in-game demo/extra \d+% \d+/1669$)").empty()) << first.All();
    EXPECT_TRUE(first.Before("[bootstrap] in-game group demo/extra downloaded", story)) << first.All();
    EXPECT_EQ(first.Matching(R"(\[bootstrap\] extra: A story that the sample downloads during play)").size(), 1u) << first.All();

    Program second = RunClient(url, dir.path() / "data", "2");
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_EQ(second.Matching(R"(\[bootstrap\] version 1\.0\.1$)").size(), 1u) << second.All();
    EXPECT_EQ(second.Matching(R"(update: none needed, version 1\.0\.1)").size(), 1u) << second.All();
    EXPECT_TRUE(second.Matching(R"(\[bootstrap\] update \d+%)").empty());
    EXPECT_EQ(second.Matching("greeting: Hello from the hot update").size(), 1u) << second.All();
    EXPECT_TRUE(second.Before("[bootstrap] in-game group demo/extra is in place", story)) << second.All();
    EXPECT_EQ(second.Matching(R"(\[bootstrap\] extra: A story that the sample downloads during play)").size(), 1u) << second.All();
}

// An update of many files, so that the unpack takes long enough to be killed in.
class KillAndRestart : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path src = dir.path() / "src";
        std::string greeting = "Hello from a killed and restarted update.\n";
        kivtest::WriteBinaryFile(src / "demo/greeting.txt", std::vector<std::uint8_t>(greeting.begin(), greeting.end()));
        for (int i = 0; i < 300; ++i) {
            std::string bytes(1000, '\0');
            for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + (i * 7 + k * 13) % 26);
            char name[64];
            std::snprintf(name, sizeof name, "demo/many/f%03d.txt", i);
            kivtest::WriteBinaryFile(src / name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        const auto built = kivpack::BuildUpdateSite({src, dir.path() / "site", "1.0.1", "demo", {}});
        ASSERT_TRUE(built.ok) << built.error;
        files = built.files;
        server.ServeFolder(dir.path() / "site");
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override { server.Stop(); }

    fs::path Temp() const { return dir.path() / "data/StreamingAssets/Android/Temp"; }
    std::int64_t Size(const std::string& file) const { return static_cast<std::int64_t>(fs::file_size(dir.path() / "site/res/1.0.1" / file)); }
    // What a run must fetch again: every byte of the update that is not in the temporary folder.
    std::int64_t Missing() const {
        std::int64_t missing = 0;
        for (const auto& f : files) {
            std::error_code ec;
            const auto there = fs::file_size(Temp() / f, ec);
            missing += Size(f) - (ec ? 0 : static_cast<std::int64_t>(there));
        }
        return missing;
    }
    std::int64_t Fetched() const {
        std::int64_t sent = 0;
        for (const auto& f : files) sent += server.BodyBytes("/res/1.0.1/" + f);
        return sent;
    }

    kivtest::TempDir dir;
    kivtest::ContentServer server;
    std::vector<std::string> files;
};

TEST_F(KillAndRestart, OnlyWhatTheKilledRunsLostIsFetchedAgain) {
    // A slow download, killed at its first progress line.
    server.SetRate(20000);
    {
        Program run = RunClient(server.Url(), dir.path() / "data", "60");
        ASSERT_TRUE(run.ReadUntil("[bootstrap] update ")) << run.All();
        ASSERT_TRUE(run.ReadUntil("%")) << run.All();
        run.Kill(SIGKILL);
    }
    const std::int64_t total = [&] {
        std::int64_t t = 0;
        for (const auto& f : files) t += Size(f);
        return t;
    }();
    const std::int64_t missingAfterDownload = Missing();
    ASSERT_GT(missingAfterDownload, 0);
    ASSERT_LT(missingAfterDownload, total) << "the killed run had fetched part of the update";

    // The next run resumes, and is killed once the unpack has installed some of the files.
    server.SetRate(0);
    server.ClearLog();
    {
        Program run = RunClient(server.Url(), dir.path() / "data", "60");
        ASSERT_TRUE(run.ReadUntil("update unpacking")) << run.All();
        ASSERT_TRUE(run.ReadUntil("UpdateLocalCacheData: demo/many/f020.txt")) << run.All();
        run.Kill(SIGKILL);
        EXPECT_TRUE(run.Matching("update installed").empty()) << run.All();
        EXPECT_TRUE(run.Before("[bootstrap] version 1.0.0", "update unpacking")) << run.All();
    }
    EXPECT_EQ(Fetched(), missingAfterDownload) << "only the bytes missing from Temp/ are fetched again";
    const std::int64_t missingAfterUnpack = Missing();
    ASSERT_GT(missingAfterUnpack, 0) << "the killed unpack had installed and removed some files";
    ASSERT_LT(missingAfterUnpack, total);

    // The last run still starts on the old version, fetches whole what the killed unpack had
    // installed and removed, and finishes.
    server.ClearLog();
    Program run = RunClient(server.Url(), dir.path() / "data", "60");
    ASSERT_TRUE(run.ReadUntil("[bootstrap] greeting:")) << run.All();
    run.Kill(SIGTERM);
    EXPECT_TRUE(run.Before("[bootstrap] version 1.0.0", "update installed")) << run.All();
    EXPECT_EQ(run.Matching("update installed, version 1.0.1").size(), 1u) << run.All();
    EXPECT_EQ(run.Matching("greeting: Hello from a killed and restarted update.").size(), 1u) << run.All();
    EXPECT_EQ(Fetched(), missingAfterUnpack);
    EXPECT_TRUE(fs::exists(dir.path() / "data/StreamingAssets/Android/demo/many/f299.txt"));
}

}  // namespace
