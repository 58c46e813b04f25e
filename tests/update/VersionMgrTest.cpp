// Version values, the local version state on a temporary persistent root, and the manifest
// routines against a real content server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/MainThreadRunner.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "update/HotUpdateDefs.h"
#include "update/VersionTestSupport.h"

// ThreadSanitizer looks this function up by its exact name at start-up, hence the C linkage. The
// entry silences race reports that involve the HTTP library; in builds without the sanitizer
// nothing calls it.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Framework::HotUpdate;
using Framework::FileUtils;
using Framework::MainThreadRunner;
using Framework::MD5Hash;

using versiontest::Read;
using versiontest::Write;

// Fewer than three pieces leave the numbers as they were, which is 0 in a new object, while pieces
// after the third are ignored. A piece that is no number, or too large for an int such as
// 99999999999, becomes 0 without affecting the others. Spaces and signs around a number are
// accepted.
TEST(VersionValues, ThreePartParsing) {
    struct Row {
        std::optional<std::string> text;
        int major, minor, revision;
    };
    for (const Row& row : std::vector<Row>{{"1.2.3", 1, 2, 3},
                                           {"1.2", 0, 0, 0},
                                           {"1.2.3.4", 1, 2, 3},
                                           {"1.x.3", 1, 0, 3},
                                           {" 7 .+8. -9", 7, 8, -9},
                                           {"99999999999.1.1", 0, 1, 1},
                                           {std::nullopt, 0, 0, 0}}) {
        SCOPED_TRACE(row.text.value_or("null"));
        BaseVersionData v;
        v.SetVersion(row.text);
        // The text is kept exactly as given, even when no numbers could be taken from it.
        EXPECT_EQ(v.Version(), row.text);
        EXPECT_EQ(v.Major(), row.major);
        EXPECT_EQ(v.Minor(), row.minor);
        EXPECT_EQ(v.Revision(), row.revision);
    }
    // The text and the numbers can disagree: after this call the text is "1.2" but the numbers are
    // still 4, 5 and 6. The table cannot show this, because each row starts from a new object.
    BaseVersionData kept("4.5.6");
    kept.SetVersion("1.2");
    EXPECT_EQ(kept.Major(), 4) << "too few pieces keep the numbers";
    EXPECT_TRUE(BaseVersionData("1.0").Equals(BaseVersionData("1.0")));
    EXPECT_FALSE(BaseVersionData("1.0.0").Equals(BaseVersionData("1.0")));
}

// Here exactly four pieces are needed. Five are turned down just like three, unlike the three-part
// form, which ignores extra pieces. Only null resets the numbers, so the last check goes from 4
// back to 0.
TEST(VersionValues, FourPartParsing) {
    BrivexVersionData v;
    EXPECT_EQ(v.Version(), "0.0.0.0");
    v.SetVersion("1.2.3.4");
    EXPECT_EQ(std::vector<int>({v.Major(), v.Minor(), v.Third(), v.Revision()}), std::vector<int>({1, 2, 3, 4}));
    v.SetVersion("5.6.7");
    EXPECT_EQ(v.Major(), 1) << "three pieces keep the numbers";
    v.SetVersion("5.6.7.8.9");
    EXPECT_EQ(v.Major(), 1);
    v.SetVersion(std::nullopt);
    EXPECT_EQ(v.Revision(), 0);
}

TEST(VersionRecords, JsonForms) {
    ResponseVersionManifestData record;
    EXPECT_EQ(record.ToJson(), R"({"version":"","zoneId":0,"review":false,"loginUrl":"","force":0})");
    // Unknown fields are skipped and absent ones keep their defaults, so the order and number of
    // fields in the input do not matter.
    auto read = ResponseVersionManifestData::FromJson(R"({"force":2,"other":[1],"version":"1.2.3"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, "1.2.3");
    EXPECT_EQ(read->force, 2);
    EXPECT_EQ(read->zoneId, 0);
    // A known field of the wrong type rejects the whole record, as do null and an array at the top
    // level.
    for (const char* bad : {"", "null", "[1]", R"({"zoneId":"x"})", "{"}) {
        EXPECT_FALSE(ResponseVersionManifestData::FromJson(bad)) << bad;
    }
    ResponseProjectManifestData project;
    project.assets.push_back({"a/b.zip", "m", 3, 2});
    EXPECT_EQ(project.ToJson(),
              R"({"appUrl":"","assets":[{"path":"a/b.zip","md5":"m","size":3,"ver":2}],"packageUrl":"","packageUrl_backup":"",)"
              R"("remoteManifestUrl":"","remoteVersionUrl":"","searchPaths":[],"version":"","versionName":""})");
    EXPECT_EQ(ResponseProjectManifestData::FromJson(project.ToJson())->assets, project.assets);
    std::string why;
    // One bad entry rejects the whole manifest. The reason comes back through the second argument,
    // and the wording checked here is what tells the two cases apart.
    EXPECT_FALSE(ResponseProjectManifestData::FromJson(R"({"assets":[{"path":"../x"}]})", &why));
    EXPECT_NE(why.find("unsafe"), std::string::npos);
    EXPECT_FALSE(ResponseProjectManifestData::FromJson(R"({"assets":[{"path":"x"},{"path":"x"}]})", &why));
    EXPECT_NE(why.find("twice"), std::string::npos);

    RemoteVersionData remote;
    // Init fills both the parsed numbers and the full record from the same JSON.
    EXPECT_TRUE(remote.Init(R"({"version":"2.3.4","versionName":"n"})"));
    EXPECT_EQ(remote.Major(), 2);
    EXPECT_EQ(remote.mainifestData->versionName, "n");
}

TEST(VersionRecords, CacheListLowerCasesNames) {
    LocalCacheVersionDataMgr list;
    list.AddCacheFile("UI/Main.ab");
    EXPECT_TRUE(list.HasCache("ui/MAIN.ab"));
    EXPECT_EQ(*list.CacheFileNames().begin(), "ui/main.ab");
    // Init replaces the list, so "ui/main.ab" is gone afterwards. Names read from JSON keep their
    // letter case; only AddCacheFile turns them to lower case.
    ASSERT_TRUE(list.Init(R"({"version":"1.2.3","fileNames":["Kept/As/Stored"]})"));
    EXPECT_EQ(list.VersionData().Version(), "1.2.3");
    EXPECT_EQ(list.ToJson(), R"({"version":"1.2.3","fileNames":["Kept/As/Stored"]})");
    list.Clear();
    EXPECT_EQ(list.ToJson(), R"({"version":"","fileNames":["Kept/As/Stored"]})") << "Clear keeps the names";
}

// The manager is one object for the whole process, and much of what it decides comes from files
// below Res(). Tests that go through several cases must therefore reset both the manager and the
// folder.
class VersionMgrTest : public versiontest::VersionTestBase {
protected:
    static VersionMgr& Mgr() { return VersionMgr::Instance(); }
    fs::path Res() const { return FileUtils::LocalResRootPath(); }
    // Writes only the version field; the other fields take their defaults when the record is read.
    void LocalRecord(const std::string& version) { Write(Res() / "version", R"({"version":")" + version + R"("})"); }
    std::string RecordVersion() const {
        if (!fs::exists(Res() / "version")) return "none";
        return ResponseVersionManifestData::FromJson(Read(Res() / "version"))->version;
    }
    // Every file below the resource folder, relative.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        // Iterating a missing folder would throw, so no folder counts as no files.
        if (!fs::exists(Res())) return out;
        for (const auto& e : fs::recursive_directory_iterator(Res())) {
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Res()).string());
        }
        // Directory order is unspecified; sorting makes the list comparable with ==.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Stores the two in-game files under the MD5 of their names, one in the resource folder and
    // one in the second temporary folder. The manager must spare both when it empties the resource
    // folder.
    void InGameFiles() {
        Write(Res() / MD5Hash::Get("ingameupdate_localdownloadmanifestdatafile"), "{}");
        Write(fs::path(FileUtils::LocalTempResRootPath2()) / MD5Hash::Get("ingameupdate_breakpointtransferinfo.cfg"), "{}");
    }
    // The paths are relative to Res() and sorted in the same way as those of Files(), so the two
    // lists can be compared directly.
    std::vector<std::string> InGameNames() const {
        std::vector<std::string> out{MD5Hash::Get("ingameupdate_localdownloadmanifestdatafile"),
                                     "Temp2/" + MD5Hash::Get("ingameupdate_breakpointtransferinfo.cfg")};
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A hot update is needed when the majors are equal and the remote revision is higher; the minor is
// not looked at. From 1.2.5, version 1.3.1 gives 5 < 1 and no update, while 1.3.9 gives 5 < 9 and
// an update. Another major, as in 2.0.0, rules it out, and this is also the one row where the
// package no longer counts as new.
TEST_F(VersionMgrTest, VersionTestsTable) {
    struct Row {
        const char *local, *remote;
        bool clientNew, packageNew, needHotUpdate;
    };
    for (const Row& row : std::vector<Row>{{"1.2.5", "1.2.5", true, true, false},
                                           {"1.2.5", "1.2.7", false, true, true},
                                           {"1.2.5", "1.3.1", false, true, false},
                                           {"1.2.5", "1.3.9", false, true, true},
                                           {"1.2.5", "2.0.0", false, false, false},
                                           // The rule compares revisions only when the majors are equal: 1 < 9.
                                           {"1.3.1", "1.2.9", true, true, true}}) {
        SCOPED_TRACE(std::string(row.local) + " / " + row.remote);
        Mgr().ResetForTesting();
        // The previous row's version record would otherwise still be on disk and compete with this
        // row's package.
        fs::remove_all(Res());
        Package(row.local);
        ASSERT_TRUE(Mgr().LoadLocalVersionCode());
        ASSERT_TRUE(CheckVersion(std::string(R"({"version":")") + row.remote + R"("})"));
        EXPECT_EQ(Mgr().IsClientNew(), row.clientNew);
        EXPECT_EQ(Mgr().IsPackageNew(), row.packageNew);
        EXPECT_EQ(Mgr().IsNeedHotUpdate(), row.needHotUpdate);
    }
}

// The folder is kept only when the local record is newer than the package. With a missing,
// unreadable or older record the package wins, and the folder is emptied because its files belong
// to another version. A record of a higher major, 2.0.1 against 1.9.0, also loses, but that call
// leaves no record behind.
TEST_F(VersionMgrTest, LoadLocalVersionCodeCases) {
    struct Row {
        const char* name;
        std::optional<std::string> local;  // the record on disk before
        const char* package;
        const char* client;
        const char* recordAfter;  // "none": no record
        bool emptied;
    };
    for (const Row& row : std::vector<Row>{{"first start", std::nullopt, "1.0.0", "1.0.0", "1.0.0", true},
                                           {"local newer", "1.0.7", "1.0.3", "1.0.7", "1.0.7", false},
                                           {"package newer minor", "1.4.0", "1.5.0", "1.5.0", "1.5.0", true},
                                           {"unreadable record", "{broken", "1.0.0", "1.0.0", "1.0.0", true},
                                           {"package of a lower major", "2.0.1", "1.9.0", "1.9.0", "none", true}}) {
        SCOPED_TRACE(row.name);
        Mgr().ResetForTesting();
        fs::remove_all(Res());
        Write(Res() / "ui" / "main.ab", "x");
        InGameFiles();
        if (row.local) {
            // A value that starts with a brace is written as the raw file content; anything else
            // is a version to wrap in a record.
            if (row.local->front() == '{') {
                Write(Res() / "version", *row.local);
            } else {
                LocalRecord(*row.local);
            }
        }
        Package(row.package);
        ASSERT_TRUE(Mgr().LoadLocalVersionCode());
        EXPECT_EQ(Mgr().localVersion(), row.client);
        EXPECT_EQ(RecordVersion(), row.recordAfter);
        EXPECT_EQ(fs::exists(Res() / "ui" / "main.ab"), !row.emptied);
        // The in-game files must survive in every row, including those where the rest of the
        // folder is emptied.
        for (const auto& kept : InGameNames()) EXPECT_TRUE(fs::exists(Res() / kept)) << kept;
    }
    // 2.0.1 / 1.9.0 again: no record any more, so the package counts as newer and is written.
    ASSERT_TRUE(Mgr().LoadLocalVersionCode());
    EXPECT_EQ(Mgr().localVersion(), "1.9.0");
    EXPECT_EQ(RecordVersion(), "1.9.0");
    // The record is written with all its fields, the ones the package does not set at their
    // defaults.
    EXPECT_EQ(Read(Res() / "version"), R"({"version":"1.9.0","zoneId":0,"review":false,"loginUrl":"","force":0})");
}

// Without a package version the load stops before it uses the local record: 1.2.3 is on disk, but
// the client version stays at 0.0.0.
TEST_F(VersionMgrTest, NoPackageVersion) {
    LocalRecord("1.2.3");
    EXPECT_FALSE(Mgr().LoadLocalVersionCode());
    EXPECT_EQ(log->Count(engine::LogType::Error, "缺少包版本文件：Resources/version.manifest!!!"), 1);
    EXPECT_EQ(Mgr().localVersion(), "0.0.0") << "nothing loaded";
    EXPECT_EQ(Mgr().localVersionName(), "");
    EXPECT_TRUE(fs::exists(Res() / "version")) << "nothing deleted";
}

TEST_F(VersionMgrTest, CacheListOfAnotherMajorEmptiesTheFolder) {
    Package("2.0.0");
    LocalRecord("2.0.0");
    ASSERT_TRUE(Mgr().LoadLocalVersionCode());
    // The list on disk belongs to major 1 and the client to major 2. It is placed after the local
    // load because the manager reads it only during the version check.
    Write(Res() / HotUpdateDefs::kLocalCacheVersionDataFile(), R"({"version":"1.4.4","fileNames":["a/b.ab"]})");
    Write(Res() / "a" / "b.ab", "x");
    InGameFiles();
    EXPECT_FALSE(Mgr().localCacheVerCode()) << "no list before the first version check";
    // Before the first version check there is no list to add to, so the name is dropped without an
    // error.
    Mgr().UpdateLocalCacheData("ignored");
    EXPECT_FALSE(Mgr().HasCache("ignored"));

    ASSERT_TRUE(CheckVersion(R"({"version":"2.0.1"})"));
    ASSERT_TRUE(Mgr().localCacheVerCode());
    EXPECT_EQ(Mgr().localCacheVerCode()->Version(), std::nullopt) << "the version cleared";
    EXPECT_TRUE(Mgr().HasCache("A/B.ab")) << "the names kept";
    // The list file itself has been deleted with the rest; what remains of the list is in memory
    // only.
    EXPECT_EQ(Files(), InGameNames());

    Mgr().UpdateLocalCacheData("UI/Main.ab");
    EXPECT_TRUE(Mgr().HasCache("ui/MAIN.ab"));
    // The version is raised first and the list saved after it. The list's version was cleared
    // above, yet the saved file carries 2.0.1 together with the old and the new name.
    Mgr().UpdateLocalVersionData();
    Mgr().SaveLocalCacheVersionData();
    EXPECT_EQ(Mgr().localVersion(), "2.0.1");
    EXPECT_EQ(RecordVersion(), "2.0.1");
    EXPECT_EQ(Read(Res() / HotUpdateDefs::kLocalCacheVersionDataFile()), R"({"version":"2.0.1","fileNames":["a/b.ab","ui/main.ab"]})");
}

TEST_F(VersionMgrTest, IsLocalCacheFileFollowsTheDiskAndDeleteAllLocal) {
    Write(Res() / "unlisted.ab", "x");
    // The answer comes from the disk, not from the cache list: the name was never added, and once
    // the file is removed the answer turns false.
    EXPECT_TRUE(Mgr().IsLocalCacheFile("unlisted.ab"));
    Write(Res() / "ui" / "panel.data", "x");
    EXPECT_EQ(FileUtils::BundleModePathForFile("ui/panel"), "file://" + FileUtils::LocalResRootPath() + "ui/panel.data")
        << "path resolution asks the manager";
    fs::remove(Res() / "unlisted.ab");
    EXPECT_FALSE(Mgr().IsLocalCacheFile("unlisted.ab"));

    Write(Res() / "a" / "b.ab", "x");
    Write(Res() / "version", "{}");
    Write(Res() / "Temp" / "part.bin", "x");
    InGameFiles();
    // With true the in-game files are spared and everything else goes, including the version
    // record and the Temp folder. With false nothing is spared and the folder itself goes too.
    Mgr().DeleteAllLocal(true);
    EXPECT_EQ(Files(), InGameNames());
    Mgr().DeleteAllLocal(false);
    EXPECT_FALSE(fs::exists(Res()));
    Mgr().DeleteAllLocal(false);  // no folder: nothing to do
}

TEST_F(VersionMgrTest, InGameProviderDecidesWhatIsSpared) {
    Write(Res() / "groups" / "g1" / "a.ab", "x");
    Write(Res() / "b.ab", "x");
    // The first list of the keep list holds folder prefixes, so "groups/" spares everything below
    // it. The call without an argument asks the provider.
    VersionMgr::SetInGameKeepProvider([] { return LocalKeepList{{"groups/"}, {}}; });
    Mgr().DeleteAllLocal();
    EXPECT_EQ(Files(), std::vector<std::string>{"groups/g1/a.ab"});
}

// The three routines against the content server.
class ManifestTest : public VersionMgrTest {
protected:
    // A routine reports through one of two callbacks: finished is set by the success callback and
    // failure by the other, so a test can check that the wrong one was not called.
    struct Outcome {
        bool finished = false;
        std::optional<std::string> failure;
        std::shared_ptr<ResponseVersionManifestData> record;
    };
    // The callbacks write into the caller's outcome by reference while frames run, so it is
    // returned only once the routine has stopped. The routine must not outlive the caller's local
    // variables.
    Outcome Run(std::unique_ptr<engine::Routine> routine, Outcome& out) {
        auto handle = MainThreadRunner::Instance()->StartRoutine(std::move(routine));
        EXPECT_TRUE(FramesUntil([&] { return !handle.IsRunning(); }));
        return out;
    }
    // With load set, the answer becomes the manager's remote version and the cache list is
    // created; without it, the answer only reaches the callback.
    Outcome Version(const std::string& url, bool load = true) {
        Outcome out;
        auto failed = [&](const std::string& text) { out.failure = text; };
        auto finish = [&](const std::shared_ptr<ResponseVersionManifestData>& r) {
            out.finished = true;
            out.record = r;
        };
        return Run(load ? Mgr().LoadRemoteVersionCode(url, failed, finish) : Mgr().RequestRemoteVersionCode(url, failed, finish), out);
    }
    Outcome Project(const std::string& url) {
        Outcome out;
        return Run(Mgr().RequestVersionUpdateInfo(url, [&](const std::string& text) { out.failure = text; }, [&] { out.finished = true; }),
                   out);
    }
    // The local version has to be loaded before a remote one can be compared with it.
    void SetUp() override {
        VersionMgrTest::SetUp();
        Package("1.0.0");
        ASSERT_TRUE(Mgr().LoadLocalVersionCode());
    }
};

TEST_F(ManifestTest, VersionManifestOutcomes) {
    server.SetFile("/ok.manifest", R"({"version":"1.0.4","zoneId":7,"review":true,"loginUrl":"https://l","force":1})");
    auto ok = Version(server.Url("/ok.manifest"));
    ASSERT_TRUE(ok.finished);
    EXPECT_EQ(ok.record->zoneId, 7);
    EXPECT_TRUE(ok.record->review);
    EXPECT_EQ(Mgr().remoteVerCode().Version(), "1.0.4");
    EXPECT_TRUE(Mgr().localCacheVerCode());
    EXPECT_EQ(log->Count(engine::LogType::Log, "VersionMgr::LoadRemoteVersionCode() - LoadRemoteVersionCode: 1.0.4"), 1);

    // The query changes nothing.
    server.SetFile("/q.manifest", R"({"version":"3.0.0"})");
    auto query = Version(server.Url("/q.manifest"), false);
    ASSERT_TRUE(query.finished);
    EXPECT_EQ(query.record->version, "3.0.0");
    EXPECT_EQ(Mgr().remoteVerCode().Version(), "1.0.4");

    struct Row {
        const char* name;
        std::string url;
        const char* failurePart;
        const char* logged;
    };
    server.SetFile("/bad.manifest", "<html>not json</html>");
    server.SetFile("/stall.manifest", std::string(4000, ' '));
    server.SetFault("/stall.manifest", kivtest::ContentFault::Stall, 10);
    server.SetFault("/gone.manifest", kivtest::ContentFault::NotFound);
    // The stall limit is lowered to one second so that the stall row ends soon.
    Mgr().SetManifestStallSeconds(1);
    for (const Row& row : std::vector<Row>{
             {"transport error", "http://127.0.0.1:1/v.manifest", "", "request remote_version.manifest error: "},
             {"404", server.Url("/gone.manifest"), "404", "request remote_version.manifest error: "},
             {"a stall", server.Url("/stall.manifest"), "timeout", "request remote_version.manifest error: "},
             {"unparsable", server.Url("/bad.manifest"), "not JSON", "parse version.manifest exception:"},
             {"plain http elsewhere", "http://example.com/v.manifest", "plain http", "refused manifest address"}}) {
        SCOPED_TRACE(row.name);
        // Several rows log the same prefix, so the log is emptied to make the count of 1 belong to
        // this row alone.
        log->Clear();
        auto out = Version(row.url);
        EXPECT_FALSE(out.finished);
        ASSERT_TRUE(out.failure);
        EXPECT_NE(out.failure->find(row.failurePart), std::string::npos) << *out.failure;
        EXPECT_EQ(log->Count(engine::LogType::Error, row.logged), 1);
    }
    // The version was 1.0.4 before the rows. A body that cannot be parsed thus costs the manager
    // the version it had, so code that runs after a failure must not count on the old value.
    EXPECT_EQ(Mgr().remoteVerCode().Version(), "0.0.0") << "the unparsable answer replaced the remote version";
}

TEST_F(ManifestTest, ProjectManifestOutcomes) {
    // Holds the required fields except the backup address, which each manifest below adds or
    // leaves empty.
    const std::string full = R"("appUrl":"https://a","packageUrl":"https://p","versionName":"Spring")";
    server.SetFile("/ok.manifest", "{" + full + R"(,"packageUrl_backup":"https://b","assets":[{"path":"a.zip","md5":"m","size":1,"ver":1}]})");
    server.SetFile("/nobackup.manifest", "{" + full + R"(,"packageUrl_backup":""})");
    server.SetFile("/unsafe.manifest", "{" + full + R"(,"packageUrl_backup":"https://b","assets":[{"path":"../../etc/x"}]})");
    server.SetFile("/null.manifest", "null");
    auto ok = Project(server.Url("/ok.manifest"));
    EXPECT_TRUE(ok.finished);
    EXPECT_EQ(Mgr().localVersionName(), "Spring");
    EXPECT_EQ(Mgr().projectManifestInfo().assets.size(), 1u);

    // The manifest parses, but an empty backup address makes it count as empty. The record is
    // stored before that check, so projectManifestInfo() can hold incomplete data after a failure.
    auto empty = Project(server.Url("/nobackup.manifest"));
    EXPECT_EQ(empty.failure, "VersionMgr::RequestVersionUpdateInfo() - project.manifest is empty");
    EXPECT_EQ(Mgr().projectManifestInfo().packageUrl_backup, "") << "the incomplete record stays";

    auto nothing = Project(server.Url("/null.manifest"));
    EXPECT_EQ(nothing.failure, "VersionMgr::RequestVersionUpdateInfo() - project.manifest is empty");

    auto unsafe = Project(server.Url("/unsafe.manifest"));
    ASSERT_TRUE(unsafe.failure);
    EXPECT_NE(unsafe.failure->find("unsafe"), std::string::npos);
    // The log is not cleared in between, so the count shows that only the unsafe manifest counts
    // as a parse error; the null and the incomplete one fail without this message.
    EXPECT_EQ(log->Count(engine::LogType::Error, "parse project.manifest exception: "), 1);
}

// The time stamp makes each address new, so a cache on the way cannot answer with an old manifest.
// It starts the query when there is none and follows an "&" when there is one, leaving the
// existing query first and unchanged.
TEST_F(ManifestTest, CacheBusterWithAndWithoutAQuery) {
    server.SetFile("/c.manifest", R"({"version":"1.0.0"})");
    ASSERT_TRUE(Version(server.Url("/c.manifest")).finished);
    ASSERT_TRUE(Version(server.Url("/c.manifest?channel=7")).finished);
    const auto requests = server.RequestsFor("/c.manifest");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.rfind("__cdn_asset_version__=", 0), 0u) << requests[0].query;
    EXPECT_EQ(requests[1].query.rfind("channel=7&__cdn_asset_version__=", 0), 0u) << requests[1].query;
    // The first query has a single parameter, so everything after its first "=" is the number. It
    // is in seconds since the epoch, and the check below allows two minutes either way.
    const double seconds = std::stod(requests[0].query.substr(requests[0].query.find('=') + 1));
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(seconds, now, 120);
}

}  // namespace
