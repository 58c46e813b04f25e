// The unpack job on real files: copies and real zip archives from a temporary download folder into
// the resource folder, the events and the callback through real frames, failures, retries and
// stops.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "core/EventCenter.h"
#include "core/MainThreadRunner.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "update/UnzipThread.h"
#include "update/VersionTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Framework::HotUpdate;
using Framework::EventCenter;
using Framework::FileUtils;
using Framework::UnzipStatus;
using Framework::Download::DownloadFileInfo;
using Framework::Download::DownloadFileTransferInfo;

using versiontest::Read;
using versiontest::Write;

// A zip archive of the given entries.
std::string MakeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(path.parent_path());
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(archive, nullptr);
    // libzip does not copy the buffers (the last argument of zip_source_buffer is 0) and reads
    // them in zip_close, so each entry's bytes must stay at one address until then. The reserve
    // keeps push_back from reallocating, which would move the strings and leave the sources of
    // earlier entries with stale pointers.
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* src = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // zip_close is what writes the archive to disk, so the file can only be read back after it.
    EXPECT_EQ(zip_close(archive), 0);
    return Read(path);
}

class UnzipTest : public versiontest::VersionTestBase {
protected:
    // The package puts the client at 1.0.0 and the check sets the remote version to 1.0.5. In the
    // tests below a record of 1.0.5 therefore means the job raised the version, and 1.0.0 means it
    // did not.
    void SetUp() override {
        VersionTestBase::SetUp();
        Package("1.0.0");
        ASSERT_TRUE(VersionMgr::Instance().LoadLocalVersionCode());
        // The version check gives the remote version and the cache list.
        ASSERT_TRUE(CheckVersion(R"({"version":"1.0.5"})"));
        EventCenter::AddListener(static_cast<int>(HotUpdateEventType::StartUnzipNotify), startHandler);
        EventCenter::AddListener(static_cast<int>(HotUpdateEventType::UnzipProgress), progressHandler);
    }
    // The listeners go first, then the job, and both before the base fixture takes down what they
    // run on.
    void TearDown() override {
        EventCenter::Cleanup();
        job.reset();
        VersionTestBase::TearDown();
    }

    fs::path Res() const { return FileUtils::LocalResRootPath(); }
    fs::path Temp() const { return FileUtils::LocalTempResRootPath(); }
    // The size and MD5 describe exactly the bytes written, so the file passes the job's check. A
    // test that wants a mismatch has to overwrite the file afterwards.
    std::shared_ptr<DownloadFileTransferInfo> File(const std::string& path, const std::string& bytes, int ver) {
        Write(Temp() / path, bytes);
        return std::make_shared<DownloadFileTransferInfo>(DownloadFileInfo{path, Framework::MD5Hash::Get(bytes), static_cast<std::int32_t>(bytes.size()), ver});
    }
    // The MD5 and size are those of the finished archive, not of its entries.
    std::shared_ptr<DownloadFileTransferInfo> Zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, int ver) {
        const std::string bytes = MakeZip(Temp() / path, entries);
        return std::make_shared<DownloadFileTransferInfo>(DownloadFileInfo{path, Framework::MD5Hash::Get(bytes), static_cast<std::int32_t>(bytes.size()), ver});
    }
    struct Result {
        bool called = false;
        UnzipStatus status = UnzipStatus::Init;
        TransferFileList files;
        std::vector<DownloadFileInfo> zipResults;
    };
    // The list is used only when there is no job yet; with a job in place it is ignored and the
    // old job runs again. A test that needs a second list must call job.reset() first.
    Result RunJob(TransferFileList files) {
        if (!job) job = std::make_unique<UnzipThread>(std::move(files));
        return RunAgain();
    }
    // Starts the same job object once more, so whatever it remembers of earlier runs still counts.
    // The callback arrives while FramesUntil runs frames and writes into the local result, hence
    // the wait before returning.
    Result RunAgain() {
        Result r;
        job->StartUnzip([&r](UnzipStatus s, const TransferFileList& f, const std::vector<DownloadFileInfo>& z) {
            r.called = true;
            r.status = s;
            r.files = f;
            r.zipResults = z;
        });
        EXPECT_TRUE(FramesUntil([&] { return r.called; }));
        return r;
    }
    // Gives "none" when there is no record on disk. An existing record must parse, as the result
    // is dereferenced unchecked.
    std::string RecordVersion() const {
        return fs::exists(Res() / "version") ? ResponseVersionManifestData::FromJson(Read(Res() / "version"))->version : "none";
    }

    std::unique_ptr<UnzipThread> job;
    std::vector<int> events;  // 10, or 12 per progress event
    std::vector<float> progress;
    // Both handlers write into the vectors above, so they are declared after them and destroyed
    // before them.
    Framework::Callback<TransferFileList> startHandler{this, [this](TransferFileList) { events.push_back(10); }};
    Framework::Callback<float, TransferFileList> progressHandler{this, [this](float p, TransferFileList) {
        events.push_back(12);
        progress.push_back(p);
    }};
};

// With no files the status stays at Init instead of Success, yet the job still does its closing
// work: full progress, the version record and the saved cache list.
TEST_F(UnzipTest, AnEmptyJobRaisesTheVersion) {
    auto r = RunJob({});
    EXPECT_EQ(r.status, UnzipStatus::Init);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), 10);
    EXPECT_EQ(events.back(), 12);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(VersionMgr::Instance().localVersion(), "1.0.5");
    EXPECT_EQ(RecordVersion(), "1.0.5");
    EXPECT_TRUE(fs::exists(Res() / HotUpdateDefs::kLocalCacheVersionDataFile()));
}

TEST_F(UnzipTest, CopiesAndArchivesInVerOrder) {
    Write(Res() / "UI" / "Main.ab", "old");
    // The list is passed with ver 3, 1, 2, 2 and comes back as 1, 2, 2, 3, so the job sorts it
    // before unpacking.
    auto r = RunJob({Zip("second.zip", {{"z/two.txt", "2"}, {"z/three.txt", "3"}}, 3), File("UI/Main.ab", "new", 1),
                     Zip("first.zip", {{"z/one.txt", "1"}}, 2), File("Upper.ZIP", "not an archive", 2)});
    EXPECT_EQ(r.status, UnzipStatus::Success);
    std::vector<int> order;
    for (const auto& f : r.files) order.push_back(f->ver);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(Read(Res() / "UI" / "Main.ab"), "new");
    EXPECT_EQ(Read(Res() / "Upper.ZIP"), "not an archive") << "letter case counts: copied";
    EXPECT_EQ(Read(Res() / "z" / "one.txt"), "1");
    ASSERT_EQ(r.zipResults.size(), 2u) << "the entries of the last archive";
    // In an entry's result the md5 field holds the path of its archive, not a digest. The ver is 1
    // although the archive has ver 3.
    EXPECT_EQ(r.zipResults[0], (DownloadFileInfo{"z/two.txt", "second.zip", 1, 1}));
    EXPECT_TRUE(VersionMgr::Instance().HasCache("ui/main.ab"));
    EXPECT_TRUE(VersionMgr::Instance().HasCache("z/three.txt"));
    EXPECT_FALSE(fs::exists(Temp() / "second.zip")) << "sources go";
    EXPECT_EQ(RecordVersion(), "1.0.5");
    // Files are written under a temporary name first; none of those names may be left behind after
    // a success.
    for (const auto& e : fs::recursive_directory_iterator(Res())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

TEST_F(UnzipTest, ProgressFollowsTheArchiveEntries) {
    const std::string big(4 << 20, 'x');
    RunJob({File("a.bin", "a", 1), Zip("b.zip", {{"b1", big}, {"b2", big}}, 2)});
    ASSERT_FALSE(progress.empty());
    for (float p : progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    // The archive is file 1 of 2: (1 + the current entry's part) / 2 while it is extracted, the
    // copy before it left the progress at 0.
    for (size_t i = 1; i + 1 < progress.size(); ++i) {
        // Halfway through an entry the value is (1 + 0.5) / 2 = 0.75, and each new entry starts
        // again at 0.5, so the values need not rise steadily. The loop leaves out the first and
        // the last event.
        EXPECT_TRUE(progress[i] == 0.0f || (progress[i] >= 0.5f && progress[i] <= 1.0f)) << progress[i];
    }
    EXPECT_EQ(progress.back(), 1.0f);
}

// One bad entry fails the whole archive, even though the entry before it is harmless.
TEST_F(UnzipTest, AZipSlipEntryIsRefused) {
    auto r = RunJob({Zip("evil.zip", {{"ok.txt", "fine"}, {"../../outside.txt", "bad"}}, 1)});
    EXPECT_EQ(r.status, UnzipStatus::Exception);
    // The resource root ends in a slash, so the first parent_path only drops that slash and this
    // looks one folder up. The next line goes up two folders, which is where the entry's own path
    // points.
    EXPECT_FALSE(fs::exists(Res().parent_path().parent_path() / "outside.txt"));
    EXPECT_FALSE(fs::exists(fs::path(FileUtils::LocalResRootPath()) / ".." / ".." / "outside.txt"));
    EXPECT_EQ(RecordVersion(), "1.0.0") << "no version raised";
    EXPECT_TRUE(fs::exists(Temp() / "evil.zip")) << "the archive stays";
}

TEST_F(UnzipTest, ATamperedArchiveIsRefusedThenARetrySucceeds) {
    auto good = Zip("g.zip", {{"g.txt", "good"}}, 1);
    auto tampered = Zip("t.zip", {{"t.txt", "tampered"}}, 2);
    const std::string original = Read(Temp() / "t.zip");
    // The replacement is a valid zip, so only the MD5 taken from the original bytes can tell it
    // apart.
    Write(Temp() / "t.zip", MakeZip(dir.path() / "other.zip", {{"t.txt", "evil"}}));
    // The job is built here so that both runs use one object, which carries the finished state of
    // g.zip into the retry.
    job = std::make_unique<UnzipThread>(TransferFileList{good, tampered});
    auto r = RunAgain();
    EXPECT_EQ(r.status, UnzipStatus::Exception);
    EXPECT_FALSE(fs::exists(Temp() / "t.zip")) << "a mismatch deletes the file";
    EXPECT_FALSE(fs::exists(Res() / "t.txt"));
    EXPECT_EQ(RecordVersion(), "1.0.0");

    // The download brings it again; the first archive is gone from the source folder but counts.
    Write(Temp() / "t.zip", original);
    r = RunAgain();
    EXPECT_EQ(r.status, UnzipStatus::Success);
    EXPECT_EQ(Read(Res() / "t.txt"), "tampered");
    // g.zip was unpacked in the failed run, and its entry is still in the cache list after the
    // retry.
    EXPECT_TRUE(VersionMgr::Instance().HasCache("g.txt"));
    EXPECT_EQ(RecordVersion(), "1.0.5");
}

TEST_F(UnzipTest, AStopMidWayThenANewRun) {
    std::vector<std::pair<std::string, std::string>> entries;
    // 400 entries of 20000 bytes make 8,000,000 bytes to unpack. The content cycles through 26
    // letters: entry 399 is filled with 'j', as 399 % 26 = 9.
    for (int i = 0; i < 400; ++i) entries.emplace_back("many/" + std::to_string(i), std::string(20000, 'a' + i % 26));
    auto archive = Zip("many.zip", entries, 1);
    job = std::make_unique<UnzipThread>(TransferFileList{archive});
    bool called = false;
    UnzipStatus status{};
    job->StartUnzip([&](UnzipStatus s, const TransferFileList&, const std::vector<DownloadFileInfo>&) {
        called = true;
        status = s;
    });
    job->StopUnzipThread();
    EXPECT_TRUE(FramesUntil([&] { return called; }));
    // The stop races with the worker, so the job may already have finished. Either end is
    // accepted, but an abort must leave the version alone.
    EXPECT_TRUE(status == UnzipStatus::ThreadAbort || status == UnzipStatus::Success) << static_cast<int>(status);
    if (status == UnzipStatus::ThreadAbort) {
        EXPECT_EQ(RecordVersion(), "1.0.0");
    }
    auto r = RunAgain();
    EXPECT_EQ(r.status, UnzipStatus::Success);
    EXPECT_EQ(Read(Res() / "many" / "399"), std::string(20000, 'a' + 399 % 26));
    EXPECT_EQ(RecordVersion(), "1.0.5");
}

TEST_F(UnzipTest, DiskFullStopsWithoutRaisingTheVersion) {
    // The resource folder on a small file system of its own.
    const versiontest::SmallFileSystem small(Res() / "small");
    if (!small.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string big(256 << 10, 'q');
    auto r = RunJob({File("small/big.bin", big, 1)});
    EXPECT_EQ(r.status, UnzipStatus::DiskFull);
    EXPECT_EQ(RecordVersion(), "1.0.0");
    EXPECT_FALSE(fs::exists(Res() / HotUpdateDefs::kLocalCacheVersionDataFile()));
    // Without this, RunJob would keep the first job and ignore the zip.
    job.reset();
    // One repeated byte compresses to almost nothing, so the space runs out only while the entry
    // is being extracted.
    auto zr = RunJob({Zip("sz.zip", {{"small/z.bin", big}}, 1)});
    EXPECT_EQ(zr.status, UnzipStatus::DiskFull);
    EXPECT_EQ(RecordVersion(), "1.0.0");
}

}  // namespace
