// Scripts drive the in-game downloads in a state the binding registry filled: the calling order
// from the manifest to two groups, the relays and the kept actions, against a real content server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "update/InGameUpdateTestSupport.h"

// Called by the ThreadSanitizer runtime when it starts; the race: entry silences reports that
// involve the HTTP library, while races in other code are still reported.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

// Runs scripts against the in-game download manager on top of the base's server and frames. The
// manager is a singleton that scripts and native code share, so a test can act on one side and
// check on the other.
class InGameUpdateScriptTest : public ingametest::InGameTestBase {
protected:
    void SetUp() override {
        InGameTestBase::SetUp();
        L = bindings_test::NewBoundState();
        // Every relayed event is appended to `seen` as "id:arg,arg".
        Run(updatetest::kEventRecorderScript);
        // Unlike a list of bare ids, steps() keeps the full entries with their arguments. It drops
        // those of 105, the group progress, whose number is not fixed; the tests ask only that
        // there is at least one.
        Run(R"(
            E = Framework.InGameUpdate.InGameUpdateEventType
            S = Framework.InGameUpdate.AssetsDownloadState
            mgr = Framework.Singleton_Framework_InGameUpdate_InGameUpdateMgr.Instance
            function steps()
                local out = {}
                for _, s in ipairs(seen) do if not s:match('^105:') then out[#out + 1] = s end end
                return table.concat(out, ' ')
            end
        )");
    }
    // The Lua state goes before the base's teardown, so script functions are released while the
    // fixture's surroundings still exist.
    void TearDown() override {
        L.reset();
        InGameTestBase::TearDown();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // Steps frames until the script expression is true; false means that FramesUntil gave up
    // first.
    bool Until(const std::string& condition) {
        return FramesUntil([&] { return Text(condition) == "true"; });
    }

    std::unique_ptr<lunex::LuaState> L;
};

// Shows the calling order a script has to follow: Init, BindEvents, the listeners, the manifest,
// and then the groups. Two groups are handed over at once but are worked off one after the other.
TEST_F(InGameUpdateScriptTest, AScriptFetchesTwoGroupsInTurn) {
    InGameSite({{"extra/a.txt", "alpha"}, {"extra/b.txt", std::string(2000, 'b')}, {"more/c.txt", "gamma"}});
    // The function for 107 stores the key in target, its self, and also calls the recorder by
    // hand, so the event shows up both in the table and in steps().
    Run(R"(
        mgr:Init()
        mgr:BindEvents()
        mgr:AddListener(E.RequestDownloadManifestSuccess, record(101))
        mgr:AddListener(E.StartDownloadNotify, record(104))
        mgr:AddListener(E.GroupDownloadProgress, record(105))
        target = {}
        mgr:AddListener(E.GroupDownloadSuccess, function(self, key) self[#self + 1] = key; record(107)(key) end, target)
    )");
    Run("mgr:RequestDownloadManifest('" + ManifestUrl() + "')");
    ASSERT_TRUE(Until("count(101) == 1"));
    EXPECT_EQ(Text("mgr:GetAssetsDownloadState('first', {'extra/a.txt'}) == S.DidNotDownloaded"), "true");
    // 'alpha' has 5 bytes and b.txt 2000, which makes 2005. The sum is compared as text through
    // tostring, as 64-bit values do not arrive as plain Lua numbers.
    EXPECT_EQ(Text("tostring(mgr:GetRemoteAssetDownloadTotalSize({'extra/a.txt', 'extra/b.txt'}))"), "2005");
    Run("ok1 = mgr:StartDownload('first', {'extra/a.txt', 'extra/b.txt'}); ok2 = mgr:StartDownload('second', {'more/c.txt'})");
    EXPECT_EQ(Text("ok1 and ok2"), "true");
    // Both groups were accepted, yet just the first has announced itself. Its transfer waits for
    // DoNext.
    EXPECT_EQ(Text("steps()"), "101: 104:first,0,2005");
    Run("mgr:DoNext()");
    // The second announcement follows the success of the first group and needs a DoNext of its
    // own.
    ASSERT_TRUE(Until("count(104) == 2"));
    Run("mgr:DoNext()");
    ASSERT_TRUE(Until("count(107) == 2"));
    EXPECT_EQ(Text("steps()"), "101: 104:first,0,2005 107:first 104:second,0,5 107:second");
    EXPECT_EQ(Text("count(105) > 0"), "true");
    EXPECT_EQ(Text("target[1] .. target[2]"), "firstsecond");
    EXPECT_EQ(Text("mgr:GetAssetsDownloadState('first', {'extra/a.txt', 'extra/b.txt'}) == S.Latest"), "true");
    EXPECT_EQ(versiontest::Read(Res() / "more/c.txt"), "gamma");
}

// Two failures are answered with DoNext: a manifest with an empty version, where it repeats the
// request, and a file that is not found, where it fetches the group again. With BindEvents called
// twice, the counts to wait for are 2.
TEST_F(InGameUpdateScriptTest, FailuresReachTheScriptWithTheirActions) {
    InGameSite({{"extra/a.txt", "alpha"}});
    server.SetFault("/res/extra/a.txt", kivtest::ContentFault::NotFound, 0, true);
    Run(R"(
        mgr:Init(false)
        mgr:BindEvents()
        mgr:BindEvents()
        mgr:AddListener(E.RequestDownloadManifestFailed, record(102))
        mgr:AddListener(E.StartDownloadNotify, function() mgr:DoNext() end)
        mgr:AddListener(E.GroupDownloadFail, record(106))
        mgr:AddListener(E.GroupDownloadSuccess, record(107))
    )");
    // Bound twice: every event reaches the function twice.
    server.SetFile("/ingame.manifest", R"({"version":""})");
    Run("mgr:RequestDownloadManifest('" + ManifestUrl() + "')");
    ASSERT_TRUE(Until("count(102) == 2"));
    // Puts a valid manifest back in place before DoNext asks for it again.
    InGameSite({{"extra/a.txt", "alpha"}});
    Run("mgr:DoNext()");
    // No function listens for 101 in this test, so the arrival of the manifest is seen from the
    // native pointer.
    ASSERT_TRUE(FramesUntil([&] { return InGame::Instance().remoteManifestData() != nullptr; }));
    Run("mgr:StartDownload('g', {'extra/a.txt'})");
    ASSERT_TRUE(Until("count(106) == 2"));
    // The first two entries are the doubled 102, so the group failure starts at index 3.
    EXPECT_EQ(Text("seen[3]"), "106:extra/a.txt," + server.Url("/res/extra/a.txt") + ",NotFound");
    // The action of 106 fetches the group again.
    Run("mgr:DoNext()");
    ASSERT_TRUE(Until("count(107) == 2"));
    // Two unbinds match the two binds; a third finds nothing bound and must raise an error.
    Run("mgr:UnbindEvents(); mgr:UnbindEvents()");
    EXPECT_NE(kivtest::ScriptError(*L, "mgr:UnbindEvents()"), "");
}

TEST_F(InGameUpdateScriptTest, ScriptInterfaceChecks) {
    Run("mgr:Init()");
    EXPECT_EQ(kivtest::ScriptError(*L, "mgr:AddListener(E.GroupDownloadSuccess, function() end)"), "");
    EXPECT_NE(kivtest::ScriptError(*L, "mgr:AddListener(E.GroupDownloadSuccess, function() end)").find("has a function already"),
              std::string::npos);
    // RemoveListener frees the id, so a new function can be added without the 'has a function
    // already' error.
    Run("mgr:RemoveListener(E.GroupDownloadSuccess); mgr:AddListener(E.GroupDownloadSuccess, function() end, nil)");
    EXPECT_NE(kivtest::ScriptError(*L, "mgr:Init(true, 1)").find("invalid arguments to method: Framework.InGameUpdate.InGameUpdateMgr.Init"),
              std::string::npos);
    EXPECT_NE(kivtest::ScriptError(*L, "mgr:RequestDownloadManifest('a', 'b')")
                  .find("invalid arguments to method: Framework.InGameUpdate.InGameUpdateMgr.RequestDownloadManifest"),
              std::string::npos);
    EXPECT_EQ(Text("E.IntToEnum(107) == E.GroupDownloadSuccess and S.IntToEnum(3) == S.Latest and E.Max ~= nil"), "true");
    EXPECT_EQ(Text("Framework.Singleton_Framework_InGameUpdate_InGameUpdateMgr.Exists"), "true");
    EXPECT_EQ(Text("Framework.InGameUpdate.InGameUpdateMgr.New() ~= mgr"), "true");
    // Without a manifest a group is refused; without a list the state query still answers.
    EXPECT_EQ(Text("mgr:StartDownload('g', {'a'})"), "false");
    // A nil list names no file that could be out of date, so the state is Latest and, below, the
    // size is 0.
    EXPECT_EQ(Text("mgr:GetAssetsDownloadState('g', nil) == S.Latest"), "true");
    EXPECT_EQ(Text("tostring(mgr:GetRemoteAssetDownloadTotalSize(nil))"), "0");
    Run("mgr:AddInGameUpdateResDir('language/en/audioout')");
    // The returned list counts from 0, not from 1 as a Lua table does. The folder was given as a
    // relative path and comes back below the local resource root.
    EXPECT_EQ(Text("mgr:GetInGameUpdateResDir()[0]"), Framework::FileUtils::LocalResRootPath() + "language/en/audioout");
    EXPECT_EQ(Text("mgr:GetLocalManifestDataPath()"),
              Framework::FileUtils::LocalResRootPath() + Framework::InGameUpdate::InGameUpdateDefs::kLocalDownloadManifestDataFile());
    EXPECT_EQ(Text("mgr:GetTempBreakpointLocalManifestDataPath()"), InGame::GetTempBreakpointLocalManifestDataPath());
    // These calls just have to run through without a manifest or a kept action. An error in one
    // would leave DoString as an exception and fail the test.
    Run("mgr:DoNext(); mgr:StopAllDownload(); mgr:SetDownloadFromSourceResServer(); mgr:ChangeRemoteManifestDataUrl('a', 'b'); mgr:UseDownloadFileUnzipMode()");
}

}  // namespace
