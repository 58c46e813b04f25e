// The hot-update driver against a real content server on 127.0.0.1: the event sequences of every
// decision, the free-space test, failures and their retries, and the manifest addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EventCenter.h"
#include "resources/FileUtils.h"
#include "update/GameUpdateTestSupport.h"
#include "sdk/StorageStandIn.h"
#include "update/HotUpdateDefs.h"

// ThreadSanitizer looks this function up by its C name at start-up, so it stands outside the
// namespace. The line it returns drops race reports that involve the HTTP library.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using namespace Framework::HotUpdate;
using Framework::EventCenter;
using Framework::UnzipStatus;
using Framework::Download::DownloadError;
using Framework::Download::DownloadTaskPtr;
using versiontest::Read;

// Every event of the flow, in order, with what the tests look at.
struct Recorder {
    std::vector<int> ids;
    // Keeps the action of the latest event that brought one. Tests call it later, which is how
    // they play the user pressing start or retry.
    UpdateAction action;
    std::string text;  // of 1, 3, 5 and 8
    std::int64_t received = -1, total = -1;  // of 6
    DownloadTaskPtr task;                    // of 8
    UnzipStatus status = UnzipStatus::Init;  // of 13
    bool startAtSix = true;                  // run the start action of 6 at once

    // Registers one listener for each event the tests follow. The listeners hold this recorder's
    // address, so it must stay in place while events can still arrive; as a member of the fixture
    // it does.
    void Bind() {
        using namespace HotUpdateEvents;
        auto id = [](HotUpdateEventType t) { return static_cast<int>(t); };
        // Each listener copies this small lambda, but the copies all point to the same recorder,
        // so the ids of all events land in one list in the order they were raised.
        auto seen = [this](HotUpdateEventType t) { ids.push_back(static_cast<int>(t)); };
        using E = HotUpdateEventType;
        EventCenter::AddListener(id(E::RequestRemoteVersionFail), TextAction(this, [this, seen](const std::string& t, const UpdateAction& a) {
                                     seen(E::RequestRemoteVersionFail), text = t, action = a;
                                 }));
        EventCenter::AddListener(id(E::RequestRemoteVersionSuccess),
                                 VersionRecord(this, [seen](const std::shared_ptr<ResponseVersionManifestData>&) { seen(E::RequestRemoteVersionSuccess); }));
        EventCenter::AddListener(id(E::RequestRemoteProjectManifestFail), TextAction(this, [this, seen](const std::string& t, const UpdateAction& a) {
                                     seen(E::RequestRemoteProjectManifestFail), text = t, action = a;
                                 }));
        EventCenter::AddListener(id(E::RequestRemoteProjectManifestSuccess), None(this, [seen] { seen(E::RequestRemoteProjectManifestSuccess); }));
        EventCenter::AddListener(id(E::NeedPackageUpdate), Text(this, [this, seen](const std::string& t) { seen(E::NeedPackageUpdate), text = t; }));
        EventCenter::AddListener(id(E::StartHotUpdateNotify), BytesAction(this, [this, seen](std::int64_t r, std::int64_t t, const UpdateAction& a) {
                                     seen(E::StartHotUpdateNotify), received = r, total = t, action = a;
                                     // Runs the action inside the event's own handler, so the
                                     // download starts without another step by the test. With
                                     // startAtSix off, the flow stays at the offer and `action`
                                     // remains for later use.
                                     if (startAtSix) a();
                                 }));
        EventCenter::AddListener(id(E::HotUpdateDownloadProgress), Bytes(this, [seen](std::int64_t, std::int64_t) { seen(E::HotUpdateDownloadProgress); }));
        EventCenter::AddListener(id(E::HotUpdateDownloadFail),
                                 TaskTextAction(this, [this, seen](const DownloadTaskPtr& k, const std::string& t, const UpdateAction& a) {
                                     seen(E::HotUpdateDownloadFail), task = k, text = t, action = a;
                                 }));
        EventCenter::AddListener(id(E::HotUpdateAllDownloadSuccess), Task(this, [seen](const DownloadTaskPtr&) { seen(E::HotUpdateAllDownloadSuccess); }));
        EventCenter::AddListener(id(E::StartUnzipNotify), Files(this, [seen](const TransferFileList&) { seen(E::StartUnzipNotify); }));
        EventCenter::AddListener(id(E::UnzipProgress), ProgressFiles(this, [seen](float, const TransferFileList&) { seen(E::UnzipProgress); }));
        EventCenter::AddListener(id(E::UnzipSuccess), Files(this, [seen](const TransferFileList&) { seen(E::UnzipSuccess); }));
        EventCenter::AddListener(id(E::UnzipFail), StatusFilesAction(this, [this, seen](UnzipStatus s, const TransferFileList&, const UpdateAction& a) {
                                     seen(E::UnzipFail), status = s, action = a;
                                 }));
        EventCenter::AddListener(id(E::DiskSpaceInsufficient), None(this, [seen] { seen(E::DiskSpaceInsufficient); }));
        EventCenter::AddListener(id(E::HotUpdateComplete), None(this, [seen] { seen(E::HotUpdateComplete); }));
    }
    // The ids with runs of progress events (7, 12) shown once, as "2 4 6 7 9 ...".
    std::string Steps(bool withProgress = true) const {
        std::string out;
        int last = 0;
        for (int id : ids) {
            // How many progress events arrive depends on timing, so runs of them are folded. Ids 2
            // 4 6 7 7 7 9 give "2 4 6 7 9", or "2 4 6 9" without progress. Other ids are not
            // folded: a flow that ended twice would show 18 twice.
            const bool progress = id == 7 || id == 12;
            if (progress && (!withProgress || id == last)) continue;
            out += (out.empty() ? "" : " ") + std::to_string(id);
            last = id;
        }
        return out;
    }
    bool Saw(int id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    // The ids after which nothing more happens by itself: 18, 5 and 11 finish the flow, 1 and 3
    // are failed manifests, and 8 and 13 wait for their retry action. The offer, 6, counts just
    // when the test does not accept it at once.
    bool Ended() const { return Saw(18) || Saw(5) || Saw(11) || Saw(8) || Saw(13) || Saw(1) || Saw(3) || (!startAtSix && Saw(6)); }
};

class GameUpdateMgrTest : public updatetest::GameUpdateTestBase {
protected:
    void SetUp() override {
        GameUpdateTestBase::SetUp();
        events.Bind();
    }
    // Runs the check until the flow ends or waits.
    void RunCheck() {
        // Ended looks at all ids recorded so far, so a test that checks a second time clears
        // events.ids first; otherwise the wait would be over before the new flow had done
        // anything.
        Check();
        // A failed ASSERT leaves this helper but not the test that called it. The steps printed
        // with it show how far the flow came.
        ASSERT_TRUE(FramesUntil([&] { return events.Ended(); })) << events.Steps();
    }
    // Counts from the last time the ids were cleared. With count = 2, a test can wait for a second
    // end without clearing the first.
    bool FramesUntilSeen(int id, std::size_t count = 1) {
        return FramesUntil([&] { return static_cast<std::size_t>(std::count(events.ids.begin(), events.ids.end(), id)) >= count; });
    }

    Recorder events;
};

TEST_F(GameUpdateMgrTest, EventSequencesOfTheDecisions) {
    struct Row {
        const char* name;
        const char* remote;
        bool assets;
        const char* steps;  // without the progress events
    };
    // The local version is 1.0.0. A higher major asks for a new package, a higher minor ends
    // without a download, and 1.0.1 with assets is fetched. The full update has to be the last
    // row, because it raises the local version that the others compare with.
    for (const Row& row : std::vector<Row>{{"equal versions", "1.0.0", true, "2 18"},
                                           {"a higher remote major", "2.0.0", true, "2 4 5"},
                                           {"a higher minor", "1.1.0", true, "2 4 18"},
                                           {"no assets", "1.0.1", false, "2 4 18"},
                                           {"a full update", "1.0.1", true, "2 4 6 9 10 14 18"}}) {
        SCOPED_TRACE(row.name);
        events.ids.clear();
        Site(row.remote, SmallUpdate(), row.assets);
        // The request counts below then belong to this row alone.
        server.ClearLog();
        RunCheck();
        EXPECT_EQ(events.Steps(false), row.steps);
        // A std::string makes the comparisons below compare text; two const char pointers would be
        // compared by address.
        const std::string name = row.name;
        if (name == "equal versions") {
            // Equal versions are settled by the version manifest, so the project manifest is not
            // even asked for.
            EXPECT_EQ(server.RequestCount("/p.manifest"), 0);
        }
        if (name == "a higher remote major") {
            EXPECT_EQ(events.text, "https://apps.example/kiv.apk");
        }
        if (name == "no assets") {
            // With nothing to install, the flow completes without taking over the remote version.
            EXPECT_EQ(RecordVersion(), "1.0.0") << "the local version stays";
        }
        EXPECT_EQ(Mgr::Instance().downloadMgr(), nullptr) << "every end releases the download manager";
    }
    // The full update left the new version, the cache list and the files in place.
    EXPECT_EQ(RecordVersion(), "1.0.1");
    EXPECT_TRUE(fs::exists(Res() / HotUpdateDefs::kLocalCacheVersionDataFile()));
    EXPECT_EQ(Read(Res() / "demo/new.txt"), "new text");
    // These two texts are not files of the download list themselves: they were inside pack.zip and
    // show that the archive was unpacked into place.
    EXPECT_EQ(Read(Res() / "demo/a.txt"), "from the archive");
    EXPECT_EQ(Read(Res() / "demo/b/c.txt"), "deeper");
    // The offer came with 0 bytes received because the temporary folder held nothing yet, so the
    // total is what the whole download needs.
    EXPECT_EQ(events.received, 0);
    EXPECT_GT(events.total, 0);
    // One query for five checks: the first four rows end before there is anything to store, and
    // just the full update asks for free space.
    EXPECT_EQ(StorageQueries(), 1);
}

TEST_F(GameUpdateMgrTest, EveryFileAlreadyCompleteSkipsTheOfferAndTheStorageQuery) {
    const auto files = SmallUpdate();
    Site("1.0.1", files);
    // An earlier run of this package fetched everything: the record and the files are in the
    // temporary folder.
    ASSERT_TRUE(VersionMgr::Instance().LoadLocalVersionCode());
    {
        // Uses the same folder, record name and file descriptions as the driver will, so the
        // driver's own manager finds these files as its own. The block ends this manager before
        // the check starts, so the two do not work on one record at the same time.
        Framework::Download::DownloadMgr earlier(Framework::FileUtils::LocalTempResRootPath(), HotUpdateDefs::kBreakpointTransferInfoFile(), true);
        std::vector<Framework::Download::DownloadFileInfo> list;
        for (const auto& f : files) list.push_back({f.path, Framework::MD5Hash::Get(f.bytes), static_cast<std::int32_t>(f.bytes.size()), f.ver});
        const auto names = earlier.StartContinueTransfer(list);
        std::size_t done = 0;
        earlier.StartService();
        earlier.AsyncDownloadList(names, server.Url("/res"), Framework::FileUtils::LocalTempResRootPath(), [&](const DownloadTaskPtr&) { ++done; });
        // The callback counts failed files as well, so this proves that the queue is through, not
        // that it succeeded. The existence test after the block covers the result.
        ASSERT_TRUE(FramesUntil([&] { return done == names.size(); }));
        // Saved before the stop, so the record on disk holds the full counts when the next manager
        // reads it.
        earlier.SaveTransferProgress("test");
        earlier.StopService();
    }
    ASSERT_TRUE(fs::exists(Temp() / "demo/pack.zip"));
    freeBytes = 1;  // would stop the flow if it were asked
    events.ids.clear();
    RunCheck();
    ASSERT_TRUE(FramesUntilSeen(18)) << events.Steps();
    // No 6 appears: with nothing left to fetch, the flow goes from the project manifest straight
    // to 9 and on to unpacking.
    EXPECT_EQ(events.Steps(false), "2 4 9 10 14 18");
    // Zero queries explain why the single free byte set above did not lead to event 11.
    EXPECT_EQ(StorageQueries(), 0);
    EXPECT_EQ(RecordVersion(), "1.0.1");
}

TEST_F(GameUpdateMgrTest, FreeStorageDecidesBetweenTheOfferAndTheStop) {
    // The player registers the stand-in of the class the driver asks.
    EXPECT_STREQ(Mgr::kStorageJavaClass, sdk::StorageStandIn::kClassName);
    EXPECT_STREQ(Mgr::kAvailableInternalSizeMethod, sdk::StorageStandIn::kAvailableInternalSize);
    const auto files = SmallUpdate();
    // Nothing has been downloaded, so what remains is the sum of all file sizes.
    std::int64_t remaining = 0;
    for (const auto& f : files) remaining += static_cast<std::int64_t>(f.bytes.size());
    struct Row {
        const char* name;
        std::int64_t free;
        bool throws;
        const char* steps;
    };
    // The offer is left unanswered, so no row downloads anything and the remaining size is the
    // same for all four.
    events.startAtSix = false;
    // The need is the remaining bytes plus the margin, and having exactly that much is enough; one
    // byte less ends in 11. An answer of -1 or an exception does not block the update: the offer
    // is made as if there were room.
    for (const Row& row : std::vector<Row>{{"cannot be told", -1, false, "2 4 6"},
                                           {"the query throws", 0, true, "2 4 6"},
                                           {"exactly enough", remaining + Mgr::kDiskSpaceMargin, false, "2 4 6"},
                                           {"one byte less", remaining + Mgr::kDiskSpaceMargin - 1, false, "2 4 11"}}) {
        SCOPED_TRACE(row.name);
        // The row before left its flow waiting at the offer; the reset drops it, so each row
        // starts from a fresh driver.
        Mgr::Instance().ResetForTesting();
        events.ids.clear();
        freeBytes = row.free;
        storageThrows = row.throws;
        Site("1.0.1", files);
        log->Clear();
        RunCheck();
        EXPECT_EQ(events.Steps(false), row.steps);
        if (std::string(row.steps) == "2 4 11") {
            // The warning names the remaining bytes without the margin, so its second number can
            // be smaller than the first although the flow stopped.
            EXPECT_EQ(log->Count(engine::LogType::Warning, "diskLeftSpace:" + std::to_string(row.free) + ", 补丁包大小:" + std::to_string(remaining)), 1);
        } else {
            EXPECT_EQ(events.total, remaining);
        }
    }
}

TEST_F(GameUpdateMgrTest, ANotFoundFileFailsAndTheBackupRootServesTheRetry) {
    Site("1.0.1", SmallUpdate());
    // The first root has none of the files: only the backup root can complete the update.
    server.SetFault("/res/demo/new.txt", kivtest::ContentFault::NotFound);
    // The faults are tied to paths below /res, so the same files below /backup/res stay available.
    server.SetFault("/res/demo/pack.zip", kivtest::ContentFault::NotFound);
    RunCheck();
    // Two files are missing but 8 comes once: the first failure, new.txt, ends the attempt, and it
    // is the file named in the task and the text.
    ASSERT_EQ(events.Steps(false), "2 4 6 8");
    ASSERT_TRUE(events.task);
    EXPECT_EQ(events.task->errorCode, DownloadError::NotFound);
    EXPECT_EQ(events.text, "GameUpdateMgr::OnFileDownload() - Failed:" + server.Url("/res/demo/new.txt") + "#0,NotFound");
    // The service is already stopped when the failure is reported, so nothing is transferred while
    // the flow waits for the retry.
    EXPECT_FALSE(Mgr::Instance().downloadMgr()->IsServiceRunning());
    // Has to come before the action, which starts the files again from whichever root is chosen at
    // that moment.
    Mgr::Instance().SetDownloadFromSourceResServer();
    events.action();
    ASSERT_TRUE(FramesUntilSeen(18)) << events.Steps();
    EXPECT_EQ(server.RequestCount("/backup/res/demo/new.txt"), 1);
    EXPECT_EQ(server.RequestCount("/backup/res/demo/pack.zip"), 1);
    EXPECT_EQ(Read(Res() / "demo/new.txt"), "new text");
    EXPECT_EQ(Read(Res() / "demo/a.txt"), "from the archive");
    // A new check goes back to the first root.
    Check();
    // Read right after the check was started: the choice of the backup root lasts for the retries
    // of one check and is not carried into the next.
    EXPECT_FALSE(Mgr::Instance().isDownloadFromSourceResServer());
}

TEST_F(GameUpdateMgrTest, ACutDownloadResumesOnTheRetryAndEndsOnlyWithEveryFile) {
    const std::string big = downloadtest::Payload(300000, 7);
    auto files = SmallUpdate();
    // Placed first so that the cut hits before the small files have been fetched; the retry then
    // has both a partial file and untouched ones to complete.
    files.insert(files.begin(), {"demo/big.bin", big, 1});
    Site("1.0.1", files);
    server.SetFault("/res/demo/big.bin", kivtest::ContentFault::CutAfter, 100000, true);
    RunCheck();
    ASSERT_EQ(events.Steps(false), "2 4 6 8");
    EXPECT_EQ(events.task->errorCode, DownloadError::NetworkDisconnect);
    // The progress tick goes on while the flow waits.
    events.ids.clear();
    Frames(5, 0.05);
    EXPECT_TRUE(events.Saw(7));
    // Nothing reaches the resource folder while a file is still missing; installing starts after
    // the whole list has arrived.
    EXPECT_FALSE(fs::exists(Res() / "demo/new.txt"));
    events.ids.clear();
    events.action();
    ASSERT_TRUE(FramesUntilSeen(18)) << events.Steps();
    // The retry enters the flow at the download. The manifests are not read again and the offer is
    // not repeated, so no 2, 4 or 6 appears.
    EXPECT_EQ(events.Steps(false), "9 10 14 18");
    const auto requests = server.RequestsFor("/res/demo/big.bin");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=100000-300000") << "the retry fetches only what is missing";
    // The first answer brought 100000 bytes and the second 200000, which add up to the file
    // without overlap.
    EXPECT_EQ(server.BodyBytes("/res/demo/big.bin"), 300000);
    EXPECT_EQ(Read(Res() / "demo/big.bin"), big);
    EXPECT_EQ(Read(Res() / "demo/a.txt"), "from the archive");
}

TEST_F(GameUpdateMgrTest, DoNextTwiceAfterAFailureEndsOnce) {
    Site("1.0.1", SmallUpdate());
    // The fault applies to the first request alone, so the retry can succeed.
    server.SetFault("/res/demo/pack.zip", kivtest::ContentFault::ServerError, 0, true);
    RunCheck();
    ASSERT_EQ(events.Steps(false), "2 4 6 8");
    events.ids.clear();
    events.action();
    // The second call arrives while the first retry is under way, as after a double tap. It must
    // not start a second run beside it.
    events.action();
    ASSERT_TRUE(FramesUntilSeen(18)) << events.Steps();
    // The wait above ends at the first 18. These frames let a second end show itself, which Steps
    // would print as another 18.
    Frames(5, 0.05);
    EXPECT_EQ(events.Steps(false), "9 10 14 18");
}

TEST_F(GameUpdateMgrTest, AnUnpackFailureWaitsForItsRetry) {
    Site("1.0.1", SmallUpdate());
    // A folder where the text file goes: its install fails.
    fs::create_directories(Res() / "demo/new.txt/x");
    RunCheck();
    ASSERT_TRUE(FramesUntilSeen(13)) << events.Steps();
    // 9 comes before 13: the download had finished, and it is the install step that failed.
    EXPECT_EQ(events.Steps(false), "2 4 6 9 10 13");
    EXPECT_EQ(events.status, UnzipStatus::Exception);
    // The version is written after a successful install, so a failed one leaves the old number and
    // the next check would offer the update again.
    EXPECT_EQ(RecordVersion(), "1.0.0");
    EXPECT_NE(Mgr::Instance().downloadMgr(), nullptr) << "the flow waits";
    // Removes the cause before the retry; the action by itself would meet the same folder again.
    fs::remove_all(Res() / "demo/new.txt");
    events.ids.clear();
    events.action();
    ASSERT_TRUE(FramesUntilSeen(18)) << events.Steps();
    // The retry starts at unpacking. There is no 9, so the files already in the temporary folder
    // are used without another download.
    EXPECT_EQ(events.Steps(false), "10 14 18");
    EXPECT_EQ(RecordVersion(), "1.0.1");
    EXPECT_EQ(Read(Res() / "demo/new.txt"), "new text");
}

TEST_F(GameUpdateMgrTest, ASecondCheckInOneRunUpdatesAgain) {
    Site("1.0.1", SmallUpdate());
    RunCheck();
    ASSERT_TRUE(FramesUntilSeen(18));
    // The local version is now 1.0.1, so 1.0.2 is again a small step up. The path and the file
    // version are the same as before and just the bytes differ, yet the installed file has to be
    // replaced.
    Site("1.0.2", {{"demo/new.txt", "newer text", 1}});
    // The 18 of the first update would otherwise end the wait of RunCheck at once.
    events.ids.clear();
    RunCheck();
    ASSERT_TRUE(FramesUntilSeen(18)) << events.Steps();
    EXPECT_EQ(events.Steps(false), "2 4 6 9 10 14 18");
    EXPECT_EQ(Read(Res() / "demo/new.txt"), "newer text");
    EXPECT_EQ(RecordVersion(), "1.0.2");
}

TEST_F(GameUpdateMgrTest, AddressFormsAndSchemes) {
    // With a version code and package name, the address takes the v3 manifests and adds vc and pn
    // to the query. Without them it takes version.manifest and project_v2.manifest, and the query
    // ends at v.
    EXPECT_EQ(Mgr::VersionManifestUrl("https://cdn.example", "demo", 2, "ch", "1.0.0", 7, "com.kiv.demo"),
              "https://cdn.example/manifest/demo/version_v3.manifest?p=2&c1=ch&v=1.0.0&vc=7&pn=com.kiv.demo");
    EXPECT_EQ(Mgr::ProjectManifestUrl("https://cdn.example", "demo", 2, "ch", "1.0.0", 7, "com.kiv.demo"),
              "https://cdn.example/manifest/demo/project_v3.manifest?p=2&c1=ch&v=1.0.0&vc=7&pn=com.kiv.demo");
    EXPECT_EQ(Mgr::VersionManifestUrl("https://cdn.example", "demo", 2, "ch", "1.0.0"),
              "https://cdn.example/manifest/demo/version.manifest?p=2&c1=ch&v=1.0.0");
    EXPECT_EQ(Mgr::ProjectManifestUrl("https://cdn.example", "demo", 2, "ch", "1.0.0"),
              "https://cdn.example/manifest/demo/project_v2.manifest?p=2&c1=ch&v=1.0.0");
    for (const auto& [given, used] : std::vector<std::pair<std::string, std::string>>{{"cdn.example", "https://cdn.example"},
                                                                                       {"http://127.0.0.1:9", "http://127.0.0.1:9"},
                                                                                       {"HTTPS://cdn.example", "https://HTTPS://cdn.example"},
                                                                                       {"x?https://cdn.example", "x?https://cdn.example"},
                                                                                       {"", ""}}) {
        EXPECT_EQ(Mgr::WithScheme(given), used) << given;
    }

    // Both forms against the server: the local version goes into the query.
    Site("1.0.0", {});
    // Equal to the local version, so each check ends after this one manifest and needs no project
    // manifest.
    const std::string manifest = R"({"version":"1.0.0"})";
    server.SetFile("/manifest/demo/version_v3.manifest", manifest);
    server.SetFile("/manifest/demo/version.manifest", manifest);
    Mgr::Instance().CheckUpdate(server.Url(), "demo", 2, "ch", 7, "com.kiv.demo");
    ASSERT_TRUE(FramesUntilSeen(18));
    Mgr::Instance().CheckUpdate(server.Url(), "demo", 2, "ch");
    // The first check already left one 18 in the list, so the end of this one is the second.
    ASSERT_TRUE(FramesUntilSeen(18, 2));
    // Named after the number of arguments each check was called with: six with the version code
    // and package name, four without.
    auto six = server.RequestsFor("/manifest/demo/version_v3.manifest");
    auto four = server.RequestsFor("/manifest/demo/version.manifest");
    ASSERT_EQ(six.size(), 1u);
    ASSERT_EQ(four.size(), 1u);
    // rfind with position 0 tests for a prefix. The value after __cdn_asset_version__= is left
    // open.
    EXPECT_EQ(six[0].query.rfind("p=2&c1=ch&v=1.0.0&vc=7&pn=com.kiv.demo&__cdn_asset_version__=", 0), 0u) << six[0].query;
    EXPECT_EQ(four[0].query.rfind("p=2&c1=ch&v=1.0.0&__cdn_asset_version__=", 0), 0u) << four[0].query;

    // A plain-http manifest away from loopback is refused through event 1, with the reason.
    events.ids.clear();
    Mgr::Instance().CheckUpdate("cdn.invalid", "demo", 2, "ch");
    // The address is built during the call itself, with the scheme added, so it can be read before
    // a frame runs.
    EXPECT_EQ(Mgr::Instance().versionManifestUrl().rfind("https://cdn.invalid/", 0), 0u);
    // The two-argument form takes both manifest addresses as they are. No frame runs between this
    // check and the one before, and the event 1 awaited here has to carry the reason of this one.
    Mgr::Instance().CheckUpdate("http://203.0.113.9/v.manifest", "http://203.0.113.9/p.manifest");
    ASSERT_TRUE(FramesUntilSeen(1));
    EXPECT_NE(events.text.find("loopback"), std::string::npos) << events.text;
}

TEST_F(GameUpdateMgrTest, RefusedAddressesEndInTheirFailureEvents) {
    // A project manifest over plain http away from loopback: event 3 with the reason.
    Site("1.0.1", SmallUpdate());
    // The version manifest comes from the real server and announces 1.0.1, so the flow gets past
    // its first step and is refused at the second address.
    Mgr::Instance().CheckUpdate(server.Url("/v.manifest"), "http://203.0.113.9/p.manifest");
    ASSERT_TRUE(FramesUntilSeen(3));
    EXPECT_NE(events.text.find("loopback"), std::string::npos) << events.text;

    // A package root of that kind: every file fails before a byte is asked for.
    Framework::HotUpdate::ResponseProjectManifestData project;
    project.packageUrl = "http://203.0.113.9/res";
    // The backup root would be reachable. The flow still fails, because it does not change roots
    // unless it is told to.
    project.packageUrl_backup = server.Url("/backup/res");
    project.appUrl = "https://apps.example/kiv.apk";
    for (const auto& f : SmallUpdate()) {
        project.assets.push_back({f.path, Framework::MD5Hash::Get(f.bytes), static_cast<std::int32_t>(f.bytes.size()), f.ver});
    }
    // Replaces the project manifest that Site published, while the version manifest stays, so the
    // flow reaches the download with the refused root.
    server.SetFile("/p.manifest", project.ToJson());
    events.ids.clear();
    RunCheck();
    ASSERT_EQ(events.Steps(false), "2 4 6 8");
    // The same code the download tests expect for a refused port and for a plain http address away
    // from loopback.
    EXPECT_EQ(events.task->errorCode, DownloadError::ServerMaintenance);
    EXPECT_EQ(server.TotalRequests(), 3) << "only the two manifests and the first check's version manifest";
}

TEST_F(GameUpdateMgrTest, VersionQueriesWithoutAnUpdate) {
    std::string failed;
    // The text is checked without running a frame, so this failure must be reported during the
    // call. The success callback is null and is not needed on this path.
    Mgr::Instance().RequestRemoteVersionCode([&](const std::string& t) { failed = t; }, nullptr);
    EXPECT_NE(failed.find("CheckUpdate"), std::string::npos) << "no address before a check";

    Site("1.0.5", {});
    server.SetFile("/manifest/demo/version_v3.manifest", R"({"version":"1.0.5","zoneId":3})");
    std::shared_ptr<ResponseVersionManifestData> record;
    // Asks for the version without starting an update: the record goes to the callback and no
    // listener hears of it.
    Mgr::Instance().RequestRemoteVersion(nullptr, [&](const auto& r) { record = r; }, server.Url(), "demo", 1, "c", 1, "p");
    ASSERT_TRUE(FramesUntil([&] { return record != nullptr; }));
    EXPECT_EQ(record->zoneId, 3);
    EXPECT_TRUE(events.ids.empty()) << "no event";
    // The answer said 1.0.5, but the stored remote version keeps its initial value, so a query
    // cannot disturb the decision of a later check.
    EXPECT_EQ(VersionMgr::Instance().remoteVerCode().VersionText(), "0.0.0");

    // Without the packaged version file there is no local version to put into the query, so the
    // request fails during the call, again before a frame runs.
    fs::remove(dir.path() / "package" / "Resources" / "version.txt");
    Mgr::Instance().RequestRemoteVersion([&](const std::string& t) { failed = t; }, nullptr, server.Url(), "demo", 1, "c", 1, "p");
    EXPECT_EQ(failed, "VersionMgr::LoadLocalVersionCode(), LocalVersionCode is null!");
}

}  // namespace
