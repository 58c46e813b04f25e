// The in-game downloads against a real content server on 127.0.0.1: group states, the queue, the
// free-space test, failures with their actions, the unpack mode and the file-move thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EventCenter.h"
#include "resources/FileUtils.h"
#include "update/DownloadMgr.h"
#include "update/HotUpdateDefs.h"
#include "update/InGameUpdateTestSupport.h"
#include "update/MoveFileThread.h"

// Runs the in-game download manager and the file-move thread frame by frame and checks the events
// posted, the files left on disk and the local manifest. A recorder keeps the events as strings,
// with the last action, task and status they carried. A manager test usually publishes a site,
// requests the manifest, starts a group and pumps frames until a given string appears; a start
// before the manifest request is refused. The move tests reuse that fixture but stage files
// themselves and drive the thread directly. The function here makes ThreadSanitizer ignore races
// reported in libcpp-httplib.so.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using namespace Framework::InGameUpdate;
using Framework::EventCenter;
using Framework::FileUtils;
using Framework::UnzipStatus;
using Framework::Download::DownloadError;
using Framework::Download::DownloadFileInfo;
using Framework::Download::DownloadFileTransferInfo;
using Framework::Download::DownloadTaskPtr;
using versiontest::Read;
using versiontest::Write;

// Every in-game event, in order, as "id:group".
struct Recorder {
    // Events without a group are kept bare ("101", "102"), the others as "103:g". Tests clear it
    // by hand before waiting for an event that has come before.
    std::vector<std::string> seen;
    // Shared by 102, 104 and 106, each of which overwrites it. A test that wants the retry of a
    // failure must run it before a later start notice replaces it.
    UpdateAction action;
    // Set by 106 alone: the task of the file that failed.
    DownloadTaskPtr task;
    // Set by 108 alone, so Init means that no such event has come.
    UnzipStatus status = UnzipStatus::Init;
    // Taken from the start notice 104, not from progress. The -1 tells "no notice yet" from a real
    // 0 bytes received.
    std::int64_t received = -1, total = -1;
    // With false, a group stays current at its start notice until RunAction(), which lets a test
    // look at the waiting state without any transfer.
    bool startAt104 = true;  // run the start action at once

    // The listeners capture `this`, so the recorder has to stay at its address while they are
    // registered. The wrapper around each lambda matches what that event carries: nothing, a
    // group, byte counts, an action, a task or a status.
    void Bind() {
        using namespace InGameUpdateEvents;
        auto id = [](InGameUpdateEventType t) { return static_cast<int>(t); };
        using E = InGameUpdateEventType;
        EventCenter::AddListener(id(E::RequestDownloadManifestSuccess), None(this, [this] { seen.push_back("101"); }));
        EventCenter::AddListener(id(E::RequestDownloadManifestFailed), Action(this, [this](const UpdateAction& a) {
                                     seen.push_back("102");
                                     action = a;
                                 }));
        EventCenter::AddListener(id(E::DiskSpaceInsufficient), Group(this, [this](const std::string& k) { seen.push_back("103:" + k); }));
        // The event is recorded and the action stored before the action runs, because running it
        // can post further events; those must land behind "104" in `seen`.
        EventCenter::AddListener(id(E::StartDownloadNotify), GroupBytesAction(this, [this](const std::string& k, std::int64_t r, std::int64_t t, const UpdateAction& a) {
                                     seen.push_back("104:" + k);
                                     received = r, total = t, action = a;
                                     if (startAt104) a();
                                 }));
        EventCenter::AddListener(id(E::GroupDownloadProgress), GroupBytes(this, [this](const std::string& k, std::int64_t, std::int64_t) {
                                     // A run of progress events for one group folds into one
                                     // entry, while `progress` counts them all: three 105 events
                                     // for "g" in a row leave one "105:g" and add 3.
                                     if (seen.empty() || seen.back() != "105:" + k) seen.push_back("105:" + k);
                                     ++progress;
                                 }));
        EventCenter::AddListener(id(E::GroupDownloadFail), GroupTaskAction(this, [this](const std::string& k, const DownloadTaskPtr& t, const UpdateAction& a) {
                                     seen.push_back("106:" + k);
                                     task = t, action = a;
                                 }));
        EventCenter::AddListener(id(E::GroupDownloadSuccess), Group(this, [this](const std::string& k) { seen.push_back("107:" + k); }));
        EventCenter::AddListener(id(E::GroupUnZipFail), GroupStatus(this, [this](const std::string& k, UnzipStatus s) {
                                     seen.push_back("108:" + k);
                                     status = s;
                                 }));
    }
    // The events without the progress runs.
    std::string Steps() const {
        // For example, the record 101, 104:g, 105:g, 107:g gives "101 104:g 107:g". Progress
        // depends on timing, so leaving it out keeps the compared text stable.
        std::string out;
        for (const auto& s : seen) {
            // Searching backwards from position 0 can match at the very start only, which makes
            // this a prefix test.
            if (s.rfind("105:", 0) == 0) continue;
            out += (out.empty() ? "" : " ") + s;
        }
        return out;
    }
    // Matches prefixes, not whole entries: "107:g" would also count "107:group".
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    // Runs a copy of the kept action: the action may post an event that replaces it.
    void RunAction() const {
        const UpdateAction copy = action;
        copy();
    }
    // Runs on through a whole test; a test that measures a stretch of frames sets it to 0 first.
    int progress = 0;
};

// The manager is a singleton, so its state would carry over from one test to the next without the
// reset in Fresh().
class InGameUpdateMgrTest : public ingametest::InGameTestBase {
protected:
    // The recorder is bound before the version state and the manager are set up, so that nothing
    // they post is missed.
    void SetUp() override {
        InGameTestBase::SetUp();
        events.Bind();
        // The cache list of the version state, which the moves record into.
        ASSERT_TRUE(Framework::HotUpdate::VersionMgr::Instance().LoadLocalVersionCode());
        ASSERT_TRUE(CheckVersion(R"({"version":"1.0.0"})"));
        // Forgets the requests made during set-up, so that the request counts in a test start from
        // zero.
        server.ClearLog();
        Fresh();
    }
    // The manager as the scripts set it up: initialised, with its relays bound.
    static void Fresh() {
        // The reset comes first so that Init() starts from a blank manager. Files on disk, the
        // recorder and the log are not touched here; a test that calls this between table rows
        // clears those itself where it matters.
        Mgr().ResetForTesting();
        Mgr().Init();
        Mgr().BindEvents();
    }
    static InGameUpdateMgr& Mgr() { return InGame::Instance(); }

    // Requests the manifest until 101 or 102.
    void Request() {
        // Only entries added from here on end the wait, so an earlier 101 in the same test is not
        // taken for the new answer.
        const auto before = events.seen.size();
        Mgr().RequestDownloadManifest(ManifestUrl());
        // A failed ASSERT in a helper returns from the helper alone: the test is marked as failed,
        // but the caller goes on to its next line.
        ASSERT_TRUE(FramesUntil([&] {
            for (auto i = before; i < events.seen.size(); ++i) {
                if (events.seen[i] == "101" || events.seen[i] == "102") return true;
            }
            return false;
        }));
    }
    // Looks through the whole record for an exact match, so an entry from before the call
    // satisfies it at once. Clear `seen` first when waiting for a repeat.
    bool Until(const std::string& event) {
        return FramesUntil([&] { return std::find(events.seen.begin(), events.seen.end(), event) != events.seen.end(); });
    }
    static std::vector<std::string> Paths(const std::vector<GroupFile>& files) {
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.path);
        return out;
    }

    // The contents are 5 and 9 bytes long. The free-space test counts on their sum of 14, so a
    // change here must be made there too.
    std::vector<GroupFile> a{{"extra/a.txt", "alpha"}, {"extra/sub/b.txt", "beta beta"}};
    std::vector<GroupFile> c{{"more/c.txt", std::string(3000, 'c')}};
    Recorder events;
};

TEST_F(InGameUpdateMgrTest, GroupStates) {
    // The same path as a[0] with other bytes, hence another MD5. Its 10 bytes enter the size check
    // further down.
    const GroupFile changed{"extra/a.txt", "alpha, new"};
    // Only a[0] and c[0] are held locally; a[1] is left out so that one published file counts as
    // missing.
    HeldBefore({a[0], c[0]});
    InGameSite({changed, a[1], c[0]});
    Request();
    ASSERT_EQ(events.Steps(), "101");
    struct Row {
        const char* name;
        std::vector<std::string> files;
        AssetsDownloadState state;
    };
    // The first two rows put a current file first and the deciding one second: a single missing or
    // changed file sets the state of the whole group, wherever it stands in the list.
    for (const Row& row : std::vector<Row>{{"a file not held", {"more/c.txt", "extra/sub/b.txt"}, AssetsDownloadState::DidNotDownloaded},
                                           {"a held file changed", {"more/c.txt", "extra/a.txt"}, AssetsDownloadState::HasNewUpdate},
                                           {"held with the remote MD5", {"more/c.txt"}, AssetsDownloadState::Latest},
                                           {"an empty list", {}, AssetsDownloadState::Latest}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Mgr().GetAssetsDownloadState("g", row.files), row.state);
    }
    // Of the four rows only the empty list logs this, hence exactly one entry. The call still
    // answers Latest.
    EXPECT_EQ(log->Count(engine::LogType::Error, "InGameUpdateMgr::GetAssetsDownloadState() - 参数不能为null！"), 1);
    // "alpha, new" is 10 bytes and the other file 3000. The path that is not in the manifest adds
    // nothing, and more/c.txt counts in full although it is already held.
    EXPECT_EQ(Mgr().GetRemoteAssetDownloadTotalSize({"extra/a.txt", "more/c.txt", "none"}), 10 + 3000);

    // Holds the group at its start notice so that the state can be read while it is current.
    events.startAt104 = false;
    ASSERT_TRUE(Mgr().StartDownload("g", {"extra/a.txt"}));
    // The group name outweighs the files: more/c.txt is held with the remote MD5 and would be
    // Latest, but "g" is current, so the answer is Downloading.
    EXPECT_EQ(Mgr().GetAssetsDownloadState("g", {"more/c.txt"}), AssetsDownloadState::Downloading);
    events.RunAction();
    ASSERT_TRUE(Until("107:g")) << events.Steps();
    // Only the changed file was fetched.
    EXPECT_EQ(server.RequestCount("/res/extra/a.txt"), 1);
    EXPECT_EQ(server.RequestCount("/res/more/c.txt"), 0);
    EXPECT_EQ(Read(Res() / "extra/a.txt"), "alpha, new");
    EXPECT_EQ(Mgr().GetAssetsDownloadState("g", {"extra/a.txt", "more/c.txt"}), AssetsDownloadState::Latest);
    // A finished group takes its staging folder away with it.
    EXPECT_FALSE(fs::exists(Temp2()));
    // The local manifest on disk holds the new entry next to the old ones.
    LocalDownloadManifestData reread;
    reread.Init();
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetLocalFileInfo("extra/a.txt"), Info(changed));
    EXPECT_TRUE(reread.IsLocal("more/c.txt"));
}

TEST_F(InGameUpdateMgrTest, AGroupWithNothingToFetchEndsAtOnce) {
    HeldBefore(a);
    InGameSite(a);
    Request();
    // Drops the manifest request from the log, so that the zero below speaks for the files alone.
    server.ClearLog();
    ASSERT_TRUE(Mgr().StartDownload("held", Paths(a)));
    EXPECT_EQ(events.Steps(), "101 107:held") << "posted inside the call";
    EXPECT_EQ(log->Count(engine::LogType::Error, "没有要下载的文件，就抛出事件当下载完毕处理========held"), 1);
    EXPECT_EQ(server.TotalRequests(), 0);
    // A path the manifest does not hold is logged and skipped.
    ASSERT_TRUE(Mgr().StartDownload("unknown", {"not/there.txt"}));
    EXPECT_EQ(log->Count(engine::LogType::Error, "_remoteManifestData doesn't contains file: not/there.txt"), 1);
    // With its one path skipped, the group has nothing left to fetch and ends as a success.
    EXPECT_EQ(events.Count("107:unknown"), 1);
}

TEST_F(InGameUpdateMgrTest, StartingIsRefusedTwiceAndBeforeAManifest) {
    InGameSite(a);
    EXPECT_FALSE(Mgr().StartDownload("early", Paths(a)));
    EXPECT_EQ(log->Count(engine::LogType::Error, "cannot be started before RequestDownloadManifest"), 1);
    Request();
    // Without this the first start would go on to transfer; held at its notice, the group is sure
    // to be still current when the second call comes.
    events.startAt104 = false;
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    EXPECT_FALSE(Mgr().StartDownload("g", Paths(a)));
    // The repeated start is logged as plain information, not as an error, and posts no event of
    // its own.
    EXPECT_EQ(log->Count(engine::LogType::Log, "分组 g 已添加到下载队列！"), 1);
    EXPECT_EQ(events.Steps(), "101 104:g");
}

TEST_F(InGameUpdateMgrTest, AGroupCompleteInTheStagingFolderIsOnlyVerifiedAndMoved) {
    InGameSite(a);
    {
        // An earlier run fetched the whole group and was killed before the move.
        Framework::Download::DownloadMgr earlier(FileUtils::LocalTempResRootPath2(), InGameUpdateDefs::kBreakpointTransferInfoFile(), true);
        // Returns the names to fetch. The wait below compares the callback count with the length
        // of this list.
        const auto names = earlier.StartContinueTransfer({Info(a[0]), Info(a[1])});
        std::size_t done = 0;
        earlier.AsyncDownloadList(names, server.Url("/res"), FileUtils::LocalTempResRootPath2(), [&](const DownloadTaskPtr&) { ++done; });
        earlier.StartService();
        ASSERT_TRUE(FramesUntil([&] { return done == names.size(); }));
        // Writes the transfer record into the same folder and under the same file name that the
        // manager uses, which is how the next run learns that the files are complete.
        earlier.SaveTransferProgress("test");
        // The service stops and the object leaves its scope before the tested manager works on the
        // same folder, so the two never share it.
        earlier.StopService();
    }
    Request();
    freeBytes = 1;  // would stop the group if it were asked
    server.ClearLog();
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    ASSERT_TRUE(Until("107:g")) << events.Steps();
    // There is no 104: with nothing left to transfer, the group skips the start notice and the
    // free-space question and goes straight to the check and the move.
    EXPECT_EQ(events.Steps(), "101 107:g");
    EXPECT_EQ(StorageQueries(), 0);
    // Fetching both files again would take at least two requests, so one at most rules that out.
    EXPECT_LE(server.TotalRequests(), 1);
    EXPECT_EQ(Read(Res() / "extra/sub/b.txt"), "beta beta");
    EXPECT_FALSE(fs::exists(Temp2()));
}

TEST_F(InGameUpdateMgrTest, GroupsStartedWhileAnotherIsCurrentWaitInTheQueue) {
    struct Row {
        const char* name;
        bool waitAt104;  // the first group's start notice waits for DoNext
    };
    for (const Row& row : {Row{"while the first downloads", false}, Row{"while the first's start notice waits", true}}) {
        SCOPED_TRACE(row.name);
        Fresh();
        events.seen.clear();
        // The first row leaves both groups installed. Unless the files and the local manifest go,
        // the second row would find nothing to fetch and get 107 at once.
        fs::remove_all(Res() / "extra");
        fs::remove_all(Res() / "more");
        fs::remove(Res() / InGameUpdateDefs::kLocalDownloadManifestDataFile());
        // The queue warning is expected exactly once per row, so the entries of the row before
        // must go.
        log->Clear();
        InGameSite({a[0], a[1], c[0]});
        server.SetRate(4000);  // the first group takes a while
        Request();
        events.startAt104 = !row.waitAt104;
        ASSERT_TRUE(Mgr().StartDownload("first", Paths(a)));
        ASSERT_TRUE(Mgr().StartDownload("second", Paths(c)));
        // The current group is not counted as pending; only "second" is.
        EXPECT_EQ(Mgr().pendingCount(), 1u);
        // A group that merely waits in the queue reports Downloading as well, before any of its
        // bytes are asked for.
        EXPECT_EQ(Mgr().GetAssetsDownloadState("second", Paths(c)), AssetsDownloadState::Downloading);
        if (row.waitAt104) {
            EXPECT_EQ(events.Steps(), "101 104:first");
            // Switched back before the action runs, because the start notice of "second" needs it
            // too; otherwise that group would wait at 104 and 107:second would not come.
            events.startAt104 = true;
            events.RunAction();
        }
        ASSERT_TRUE(Until("107:second")) << events.Steps();
        server.SetRate(0);
        // The groups run strictly one after the other: the second gets its start notice only after
        // the first has ended.
        EXPECT_EQ(events.Steps(), "101 104:first 107:first 104:second 107:second");
        EXPECT_EQ(Read(Res() / "more/c.txt"), c[0].bytes);
        EXPECT_EQ(log->Count(engine::LogType::Warning, "还有资源要下载，在队列表中，继续去下载==========second"), 1);
        // The start action of the first group has been used: running it again starts nothing.
        EXPECT_FALSE(Mgr().isDownloading());
    }
}

TEST_F(InGameUpdateMgrTest, ManifestFailuresPost102AndDoNextRequestsAgain) {
    struct Row {
        const char* name;
        std::string body;
        const char* logged;
    };
    // The last two paths would lead out of the resource folder. One such entry rejects the whole
    // manifest, with the same error text as a body that is not JSON.
    for (const Row& row : std::vector<Row>{{"an empty version", R"({"version":"","assets":[]})", "ingameupdate.manifest文件为空！"},
                                           {"not JSON", "<html>", "parse ingameupdate.manifest exception:"},
                                           {"a path that climbs out", R"({"version":"2","assets":[{"path":"../x","md5":"","size":1,"ver":1}]})",
                                            "parse ingameupdate.manifest exception:"},
                                           {"a rooted path", R"({"version":"2","assets":[{"path":"/etc/x","md5":"","size":1,"ver":1}]})",
                                            "parse ingameupdate.manifest exception:"}}) {
        SCOPED_TRACE(row.name);
        events.seen.clear();
        server.SetFile("/ingame.manifest", row.body);
        Request();
        EXPECT_EQ(events.Steps(), "102");
        // At least one, not exactly one: three rows share the same text and the log is not cleared
        // between them, so the count grows to 3.
        EXPECT_GE(log->Count(engine::LogType::Error, row.logged), 1);
    }
    EXPECT_EQ(Mgr().remoteManifestData(), nullptr);
    InGameSite(a);
    // The action kept from the last 102 asks for the manifest again, and by now the server has a
    // good one.
    events.RunAction();
    ASSERT_TRUE(Until("101"));
    EXPECT_EQ(Mgr().remoteManifestData()->assets.size(), 2u);
    // A transport error.
    events.seen.clear();
    server.SetFault("/ingame.manifest", kivtest::ContentFault::ServerError);
    Request();
    EXPECT_EQ(events.Steps(), "102");
    EXPECT_EQ(Mgr().remoteManifestData()->assets.size(), 2u) << "the last good manifest stays";
}

TEST_F(InGameUpdateMgrTest, AnUnreadableLocalManifestIsTakenAsEmpty) {
    // Written after SetUp() has initialised the manager, yet it is still noticed: the local
    // manifest is read after Init(), not during it.
    Write(Res() / InGameUpdateDefs::kLocalDownloadManifestDataFile(), "{ not json");
    InGameSite(a);
    Request();
    EXPECT_EQ(events.Steps(), "101");
    EXPECT_EQ(log->Count(engine::LogType::Error, "is unreadable"), 1);
    // Nothing counts as held once the local manifest is taken as empty, so the group can simply be
    // fetched afresh.
    EXPECT_EQ(Mgr().GetAssetsDownloadState("g", Paths(a)), AssetsDownloadState::DidNotDownloaded);
}

TEST_F(InGameUpdateMgrTest, FreeStorageDecidesBetweenTheNoticeAndTheStop) {
    // The lengths of "alpha" and "beta beta", 14 bytes in all; neither file is held, so both count
    // in full.
    const std::int64_t remaining = 5 + 9;
    struct Row {
        const char* name;
        std::int64_t free;
        const char* steps;
    };
    // No transfer may begin here: downloaded files would shrink the remaining size for the next
    // row.
    events.startAt104 = false;
    // The limit itself is enough: 14 bytes plus the margin lets the group start, one byte less
    // stops it with 103. An unknown amount, given as -1, does not hold the group back.
    for (const Row& row : std::vector<Row>{{"cannot be told", -1, "104:g"},
                                           {"exactly enough", remaining + InGameUpdateMgr::kDiskSpaceMargin, "104:g"},
                                           {"one byte less", remaining + InGameUpdateMgr::kDiskSpaceMargin - 1, "103:g"}}) {
        SCOPED_TRACE(row.name);
        // Gets rid of the group that the row before left waiting at its notice or stopped.
        Fresh();
        InGameSite(a);
        Request();
        events.seen.clear();
        freeBytes = row.free;
        // True even in the row that ends in 103: the result says that the group was accepted, not
        // that it is downloading.
        ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
        EXPECT_EQ(events.Steps(), row.steps);
        if (std::string(row.steps) == "103:g") {
            EXPECT_EQ(log->Count(engine::LogType::Warning, "diskLeftSpace:" + std::to_string(row.free) + ", 补丁包大小:" + std::to_string(remaining)), 1);
        } else {
            EXPECT_EQ(events.received, 0);
            EXPECT_EQ(events.total, remaining);
        }
    }
}

TEST_F(InGameUpdateMgrTest, AFailedFileEndsTheGroupAndItsActionFetchesItAgain) {
    InGameSite({a[0], a[1], c[0]});
    // Only the second file of the group fails, which shows that one bad file is enough to end the
    // group.
    server.SetFault("/res/extra/sub/b.txt", kivtest::ContentFault::NotFound);
    Request();
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    ASSERT_TRUE(Mgr().StartDownload("queued", Paths(c)));
    ASSERT_TRUE(Until("107:queued")) << events.Steps();
    // A failure does not block the queue: the waiting group gets its start notice right after
    // 106:g and runs to its end.
    EXPECT_EQ(events.Steps(), "101 104:g 106:g 104:queued 107:queued");
    ASSERT_TRUE(events.task);
    EXPECT_EQ(events.task->file, "extra/sub/b.txt");
    EXPECT_EQ(events.task->errorCode, DownloadError::NotFound);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "InGameUpdateMgr::_OnFileDownload() - Failed:" + server.Url("/res/extra/sub/b.txt") + "#"), 1);
    EXPECT_FALSE(fs::exists(Res() / "extra/sub/b.txt"));
    // Once the queue is empty, the download service is stopped too, even though one of the groups
    // failed.
    EXPECT_FALSE(Mgr().downloadMgr()->IsServiceRunning());
    // The action of 106 was replaced by the queued group's start; the failed group starts again.
    server.ClearFaults();
    events.seen.clear();
    // Accepted under the same name, because a failed group no longer counts as current or queued.
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    ASSERT_TRUE(Until("107:g")) << events.Steps();
    EXPECT_EQ(Read(Res() / "extra/sub/b.txt"), "beta beta");
}

TEST_F(InGameUpdateMgrTest, TheFailureActionRunsTheGroupAgain) {
    InGameSite(a);
    server.SetFault("/res/extra/a.txt", kivtest::ContentFault::NotFound);
    Request();
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    ASSERT_TRUE(Until("106:g")) << events.Steps();
    server.ClearFaults();
    events.seen.clear();
    events.RunAction();
    ASSERT_TRUE(Until("107:g")) << events.Steps();
    // The action goes through the whole start again, start notice included, and not just through
    // the failed transfer.
    EXPECT_EQ(events.Steps(), "104:g 107:g");
    EXPECT_EQ(Mgr().GetAssetsDownloadState("g", Paths(a)), AssetsDownloadState::Latest);
}

TEST_F(InGameUpdateMgrTest, WithoutTheMd5CheckScriptsAreStillChecked) {
    const GroupFile plain{"extra/plain.txt", "plain bytes"};
    // The folder, not the extension, makes this a script: the plain file next to it has wrong
    // bytes too and still gets through.
    const GroupFile script{"luascripts/64/extra.data", "script bytes"};
    // Repeats the steps of Fresh() by hand, because Init() needs the argument that turns off the
    // MD5 check.
    Mgr().ResetForTesting();
    Mgr().Init(false);
    Mgr().BindEvents();
    InGameSite({plain, script});
    server.SetFault("/res/extra/plain.txt", kivtest::ContentFault::WrongBytes);
    server.SetFault("/res/luascripts/64/extra.data", kivtest::ContentFault::WrongBytes);
    Request();
    ASSERT_TRUE(Mgr().StartDownload("plain", {plain.path}));
    // The wrong bytes are accepted and the group ends as a success, which is what the switched-off
    // check means for ordinary files.
    ASSERT_TRUE(Until("107:plain")) << events.Steps();
    ASSERT_TRUE(Mgr().StartDownload("script", {script.path}));
    ASSERT_TRUE(Until("106:script")) << events.Steps();
    ASSERT_TRUE(events.task);
    EXPECT_EQ(events.task->errorCode, DownloadError::MD5NotMatch);
    EXPECT_FALSE(fs::exists(Res() / script.path));
}

TEST_F(InGameUpdateMgrTest, ProgressComesEveryThirtiethOfASecondWhileTheServiceRuns) {
    InGameSite(c);
    // The stalled answer keeps the group current for as long as the frames are being counted.
    server.SetFault("/res/more/c.txt", kivtest::ContentFault::Stall, 100);
    Request();
    ASSERT_TRUE(Mgr().StartDownload("slow", Paths(c)));
    events.progress = 0;
    // A frame sees at most one: 0.6 s of frames 0.01 s long give one every fourth frame at least,
    // and never more than one per 1/30 s.
    Frames(60, 0.01);
    // At 0.01 s a frame, 1/30 s is passed on every fourth frame, so 60 frames give about 15
    // events; 14 leaves room for where the first interval begins. The upper limit is 0.6 s times
    // 30, or 18.
    EXPECT_GE(events.progress, 14);
    EXPECT_LE(events.progress, 18);
    Mgr().StopAllDownload();
    events.progress = 0;
    // Each of these frames is longer than 1/30 s, so a service still running would post progress
    // here.
    Frames(10, 0.05);
    EXPECT_EQ(events.progress, 0);
    // Stopping drops the current group, so its state comes from the files again instead of reading
    // Downloading.
    EXPECT_EQ(Mgr().GetAssetsDownloadState("slow", Paths(c)), AssetsDownloadState::DidNotDownloaded);
}

TEST_F(InGameUpdateMgrTest, UnzipModeRecordsTheArchiveAndItsEntries) {
    const GroupFile archive{"extra/pack.zip", updatetest::ZipBytes(dir.path() / "scratch.zip", {{"extra/x.txt", "x"}, {"extra/y/z.txt", "z"}})};
    // These bytes are published as they are, so the download passes its check and the fault shows
    // only at the unpack: the group ends in 108, not 106.
    const GroupFile corrupt{"extra/bad.zip", "PK but not an archive"};
    InGameSite({archive, corrupt});
    Request();
    // A hot update to 1.0.5 is known and not installed: the unpack must not mark it done.
    ASSERT_TRUE(CheckVersion(R"({"version":"1.0.5"})"));
    // Set once for both groups: the mode is still on when "bad" starts.
    Mgr().UseDownloadFileUnzipMode();
    ASSERT_TRUE(Mgr().StartDownload("zip", {archive.path}));
    ASSERT_TRUE(Until("107:zip")) << events.Steps();
    EXPECT_EQ(Framework::HotUpdate::VersionMgr::Instance().localVersion(), "1.0.0");
    EXPECT_EQ(Read(Res() / "extra/y/z.txt"), "z");
    // A reference to the manager's own object, used again after the second group, so that object
    // must not be replaced in between.
    const auto& local = *Mgr().localManifestData();
    // For an unpacked entry the second field, which is the MD5 of an ordinary file, holds the path
    // of its archive and so ties the two together.
    EXPECT_EQ(local.GetLocalFileInfo("extra/x.txt"), (DownloadFileInfo{"extra/x.txt", "extra/pack.zip", 1, 1}));
    EXPECT_EQ(local.GetLocalFileInfo("extra/pack.zip"), Info(archive));
    EXPECT_TRUE(local.IsAllChildLocal("extra/pack.zip"));
    // The manifest entry stays while the file goes, so the check below shows that the disk is
    // looked at as well as the record.
    fs::remove(Res() / "extra/x.txt");
    EXPECT_FALSE(local.IsAllChildLocal("extra/pack.zip"));

    ASSERT_TRUE(Mgr().StartDownload("bad", {corrupt.path}));
    ASSERT_TRUE(Until("108:bad")) << events.Steps();
    // The exact status of a broken archive is left open; it just must not pass for a success or a
    // full disk, which is reported as 103.
    EXPECT_NE(events.status, UnzipStatus::Success);
    EXPECT_NE(events.status, UnzipStatus::DiskFull);
    EXPECT_FALSE(local.IsLocal(corrupt.path));
}

TEST_F(InGameUpdateMgrTest, AFullDiskPosts103ForAnUnpackAndForAMove) {
    // The small mount sits inside the resource folder. The staging folder is outside it, so
    // downloads succeed and only the last step runs out of space.
    const versiontest::SmallFileSystem small(Res() / "small");
    if (!small.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
    // 256 << 10 is 262144 bytes, which has to stay more than the mount can hold.
    const std::string big(256 << 10, 'q');
    const GroupFile plain{"small/big.bin", big};
    // The archive itself lies beside the mount, and only its entry leads into it, so the disk
    // fills during the unpack.
    const GroupFile archive{"small.zip", updatetest::ZipBytes(dir.path() / "scratch.zip", {{"small/z.bin", big}})};
    InGameSite({plain, archive});
    Request();
    ASSERT_TRUE(Mgr().StartDownload("move", {plain.path}));
    ASSERT_TRUE(Until("103:move")) << events.Steps();
    EXPECT_TRUE(fs::exists(Temp2() / plain.path)) << "kept for a retry";
    EXPECT_FALSE(Mgr().localManifestData()->IsLocal(plain.path));
    Mgr().UseDownloadFileUnzipMode();
    ASSERT_TRUE(Mgr().StartDownload("unzip", {archive.path}));
    ASSERT_TRUE(Until("103:unzip")) << events.Steps();
}

TEST_F(InGameUpdateMgrTest, AMoveThatCannotWriteItsTargetFailsAndARetrySucceeds) {
    InGameSite(a);
    // A folder where a file goes.
    fs::create_directories(Res() / "extra/sub/b.txt/x");
    Request();
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    ASSERT_TRUE(Until("108:g")) << events.Steps();
    EXPECT_EQ(events.status, UnzipStatus::Exception);
    EXPECT_TRUE(fs::exists(Temp2() / "extra/sub/b.txt"));
    EXPECT_TRUE(fs::exists(Mgr().GetTempBreakpointLocalManifestDataPath()));
    EXPECT_FALSE(Mgr().localManifestData()->IsLocal("extra/sub/b.txt"));
    // Clears the way for the retry; the staged copy checked above is what makes a second download
    // needless.
    fs::remove_all(Res() / "extra/sub/b.txt");
    server.ClearLog();
    events.seen.clear();
    ASSERT_TRUE(Mgr().StartDownload("g", Paths(a)));
    ASSERT_TRUE(Until("107:g")) << events.Steps();
    EXPECT_EQ(events.Steps(), "107:g") << "everything was on disk already";
    // The request log was cleared after the failure, so this covers the retry alone.
    EXPECT_LE(server.TotalRequests(), 1);
    EXPECT_EQ(Read(Res() / "extra/sub/b.txt"), "beta beta");
    EXPECT_FALSE(fs::exists(Temp2()));
}

TEST_F(InGameUpdateMgrTest, TheCleanUpSparesTheInGameFolders) {
    // Given relative to the resource root; the getter below returns it with the root in front.
    Mgr().AddInGameUpdateResDir("language/en/audioout");
    Write(Res() / "language/en/audioout/voice.bank", "voice");
    Write(Res() / "other.txt", "other");
    Write(Res() / InGameUpdateDefs::kLocalDownloadManifestDataFile(), "{}");
    Write(fs::path(Mgr().GetTempBreakpointLocalManifestDataPath()), "{}");
    EXPECT_EQ(Mgr().GetInGameUpdateResDir(), std::vector<std::string>{FileUtils::LocalResRootPath() + "language/en/audioout"});
    // Must spare the registered folder and also the two manifests, which were not registered by
    // this test. The loss of other.txt shows that the clean-up really ran.
    Framework::HotUpdate::VersionMgr::Instance().DeleteAllLocal(true);
    EXPECT_TRUE(fs::exists(Res() / "language/en/audioout/voice.bank"));
    EXPECT_TRUE(fs::exists(Res() / InGameUpdateDefs::kLocalDownloadManifestDataFile()));
    EXPECT_TRUE(fs::exists(Mgr().GetTempBreakpointLocalManifestDataPath()));
    EXPECT_FALSE(fs::exists(Res() / "other.txt"));
}

TEST_F(InGameUpdateMgrTest, TheManifestAddressKeepsAGivenScheme) {
    EXPECT_EQ(InGameUpdateMgr::ManifestUrl("cdn.example", "demo", 1, "7"), "https://cdn.example/manifest/demo/ingameupdate.manifest?p=1&c1=7");
    EXPECT_EQ(InGameUpdateMgr::ManifestUrl("http://127.0.0.1:80", "demo", 2, "0"),
              "http://127.0.0.1:80/manifest/demo/ingameupdate.manifest?p=2&c1=0");
    // Set here only to show that the request after it clears the flag again.
    Mgr().SetDownloadFromSourceResServer();
    Mgr().RequestDownloadManifest("http://files.example.com/ingame.manifest");
    EXPECT_FALSE(Mgr().isDownloadFromSourceResServer());
    // Plain http from another host is refused.
    ASSERT_TRUE(FramesUntil([&] { return events.Count("102") == 1; }));
    EXPECT_EQ(server.TotalRequests(), 0);
}

// --- The file-move thread on its own ---------------------------------------------------------

class MoveFileThreadTest : public InGameUpdateMgrTest {
protected:
    DownloadFileTransferInfo Staged(const std::string& path, const std::string& bytes) {
        Write(Temp2() / path, bytes);
        DownloadFileTransferInfo entry(DownloadFileInfo{path, Framework::MD5Hash::Get(bytes), static_cast<std::int32_t>(bytes.size()), 1});
        // Marks the entry as fully received, the way a finished download would leave it.
        entry.receivedSize = entry.size;
        return entry;
    }
    // Runs the move; the frames in which the routine saw the thread end and the callback ran.
    std::pair<int, int> Move(MoveFileThread& move) {
        // If the routine sees the thread end in frame 5 and the callback runs in frame 6, the
        // result is {5, 6}. The callback is looked at first, so if both came in the same frame the
        // first number would stay -1.
        bool calledBack = false;
        move.StartMoveFile([&] { calledBack = true; });
        int ended = -1;
        for (int frame = 1; frame < 10000; ++frame) {
            Frame(0.02);
            if (calledBack) return {ended, frame};
            if (ended < 0 && move.HasSeenThreadEnd()) ended = frame;
            // Frame time is simulated, but the worker needs real time: without the pause the
            // frames could run out before the thread is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the move did not end";
        return {ended, -1};
    }
    // Initialised but not loaded, so it starts empty whatever is on disk. It is shared because the
    // move and the test both use the same object.
    std::shared_ptr<LocalDownloadManifestData> Local() {
        auto local = std::make_shared<LocalDownloadManifestData>();
        local->Init();
        return local;
    }
    fs::path CacheList() const { return Res() / Framework::HotUpdate::HotUpdateDefs::kLocalCacheVersionDataFile(); }
};

TEST_F(MoveFileThreadTest, PutsTheFilesInPlaceRecordsThemAndRemovesTheStagingFolder) {
    Write(Res() / "extra/a.txt", "old");
    // A hot update to 1.0.5 is known and not installed: the move must not mark it done.
    ASSERT_TRUE(CheckVersion(R"({"version":"1.0.5"})"));
    auto local = Local();
    MoveFileThread move({Staged("extra/a.txt", "new"), Staged("extra/deep/er/b.txt", "b")}, local);
    // Not in the list of the move, so it is not put in place and has to vanish with the staging
    // folder.
    Write(Temp2() / "partial.tmp", "a partial download");
    const auto [ended, called] = Move(move);
    EXPECT_EQ(move.status(), UnzipStatus::Success);
    EXPECT_GT(ended, 0);
    EXPECT_EQ(called, ended + 1) << "one frame after the routine saw the thread end";
    EXPECT_EQ(Read(Res() / "extra/a.txt"), "new");
    EXPECT_EQ(Read(Res() / "extra/deep/er/b.txt"), "b");
    EXPECT_FALSE(fs::exists(Temp2()));
    EXPECT_TRUE(local->IsLocal("extra/deep/er/b.txt"));
    // Each file goes into two records: the local manifest of the in-game downloads and the cache
    // list of the version state. Both must also be on disk, as checked next.
    EXPECT_TRUE(Framework::HotUpdate::VersionMgr::Instance().HasCache("extra/a.txt"));
    EXPECT_TRUE(fs::exists(local->MyPath()));
    EXPECT_TRUE(fs::exists(CacheList()));
    EXPECT_EQ(Framework::HotUpdate::VersionMgr::Instance().localVersion(), "1.0.0");
}

TEST_F(MoveFileThreadTest, AnEmptyListStillSavesBothRecords) {
    auto local = Local();
    // Nothing was staged, so the folder is made by hand; otherwise its absence at the end would
    // prove nothing.
    fs::create_directories(Temp2());
    MoveFileThread move({}, local);
    Move(move);
    EXPECT_EQ(move.status(), UnzipStatus::Success);
    EXPECT_TRUE(fs::exists(local->MyPath()));
    EXPECT_TRUE(fs::exists(CacheList()));
    EXPECT_FALSE(fs::exists(Temp2()));
}

TEST_F(MoveFileThreadTest, AScriptFileWithAnotherMd5IsNotPutInPlace) {
    auto local = Local();
    auto entry = Staged("luascripts/64/logic.data", "script bundle");
    // Replaces the bytes after the entry has taken its MD5, so the staged file no longer matches
    // its own record.
    Write(Temp2() / entry.path, "tampered bundle");
    MoveFileThread move({entry}, local);
    Move(move);
    // The callback still runs after a failed move, otherwise Move() would not return normally, so
    // a caller has to look at the status.
    EXPECT_EQ(move.status(), UnzipStatus::Exception);
    EXPECT_FALSE(fs::exists(Res() / entry.path));
    EXPECT_FALSE(local->IsLocal(entry.path));
}

TEST_F(MoveFileThreadTest, StateQueriesRunWhileTheThreadRecords) {
    std::vector<DownloadFileTransferInfo> entries;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back("many/" + std::to_string(i) + ".txt");
        entries.push_back(Staged(paths.back(), std::string(500, static_cast<char>('a' + i % 26))));
    }
    // An empty site is enough: the request is needed to get the manager's local manifest, and the
    // staged files do not come from the server.
    InGameSite({});
    Request();
    // The manager's own object, not a copy, so the thread writes the very records that the queries
    // below read.
    auto local = Mgr().localManifestData();
    MoveFileThread move(entries, local);
    bool called = false;
    move.StartMoveFile([&] { called = true; });
    int queries = 0;
    ASSERT_TRUE(FramesUntil([&] {
        // The answers are thrown away, as they change while the files are moved. What counts is
        // that reads and writes overlap, 20 queries over 200 paths for each check.
        for (int i = 0; i < 20; ++i, ++queries) (void)Mgr().GetAssetsDownloadState("many", paths);
        return called;
    }));
    EXPECT_GT(queries, 0);
    EXPECT_EQ(move.status(), UnzipStatus::Success);
    // These paths are not in the remote manifest, and being held is enough to make them Latest.
    EXPECT_EQ(Mgr().GetAssetsDownloadState("many", paths), AssetsDownloadState::Latest);
}

}  // namespace
