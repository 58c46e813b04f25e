// Scripts drive the hot update through GameUpdateHelper in a state the binding registry filled:
// the relays, the kept action behind DoNext, the bindings of a second start and the unbinding at
// the end, against a real content server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "core/EventCenter.h"
#include "update/GameUpdateHelper.h"
#include "update/GameUpdateTestSupport.h"

// ThreadSanitizer's runtime looks this function up by its plain C name, hence extern "C", and adds
// the returned line to its suppressions. Race reports with a stack frame in the HTTP library are
// then dropped; in an ordinary build nothing calls it.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using Framework::EventCenter;
using Framework::HotUpdate::GameUpdateHelper;
using Framework::HotUpdate::HotUpdateEventType;
using Framework::HotUpdate::TransferFileList;

// Joins a Lua state to the update fixture's content server and frame stepping. Tests act through
// script text and read results back as text, so a check also covers the conversion of the values
// on their way through the bindings.
class GameUpdateScriptTest : public updatetest::GameUpdateTestBase {
protected:
    // The recorder script has to run before any test code, since record(), count() and seen come
    // from it.
    void SetUp() override {
        GameUpdateTestBase::SetUp();
        L = bindings_test::NewBoundState();
        // Every relayed event is appended to `seen` as "id:arg,arg".
        Run(updatetest::kEventRecorderScript);
        // steps() reduces seen to its ids in order of arrival, so '2:1.0.1,0,false,,0' becomes
        // '2'. Ids 7 and 12 are left out, which lets a test compare the whole course of an update
        // with one fixed string.
        Run(R"(
            E = Framework.HotUpdate.HotUpdateEventType
            helper = Framework.HotUpdate.GameUpdateHelper.Instance
            mgr = Framework.HotUpdate.GameUpdateMgr.Instance
            function steps()
                local out, last = {}, nil
                for _, s in ipairs(seen) do
                    local id = s:match('^(%d+):')
                    if (id ~= '7' and id ~= '12') then out[#out + 1] = id end
                end
                return table.concat(out, ' ')
            end
        )");
    }
    // The state is closed before the base takes down what the bound objects work on.
    void TearDown() override {
        L.reset();
        GameUpdateTestBase::TearDown();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // Binds record(id) to each id, for instance helper:AddListener(E.IntToEnum(4), record(4)). The
    // helper takes one function per id, so an id listed here must not be given another function in
    // the same test.
    void Listen(std::initializer_list<int> ids) {
        for (int id : ids) Run("helper:AddListener(E.IntToEnum(" + std::to_string(id) + "), record(" + std::to_string(id) + "))");
    }
    void Start() { Run("helper:StartUpdate('" + server.Url("/v.manifest") + "', '" + server.Url("/p.manifest") + "')"); }
    // Evaluates the condition again as frames run. It must yield a boolean: a number or a table
    // never turns into the text "true" and would wait until FramesUntil gives up.
    bool Until(const std::string& condition) {
        return FramesUntil([&] { return Text(condition) == "true"; });
    }

    std::unique_ptr<lunex::LuaState> L;
};

// Walks through one update that stops twice for DoNext: at 6, before the download, and at 8, after
// a failed file.
TEST_F(GameUpdateScriptTest, ArgumentsReachTheScriptFunctionsAsPlainValues) {
    Site("1.0.1", SmallUpdate());
    // The fault must be used up by the first attempt, because the retry after id 8 asks for the
    // same file and has to get it.
    server.SetFault("/res/demo/new.txt", kivtest::ContentFault::NotFound, 0, true);
    Listen({2, 4, 6, 8, 13, 14, 18});
    // With a target as third argument the function receives that table as self before the event's
    // own values. The next listener has no target, so its parameters start with the url.
    Run("target = {}; helper:AddListener(E.UnzipProgress, function(self, p) target.self = self; target.p = p end, target)");
    Run("helper:AddListener(E.HotUpdateAllDownloadSuccess, function(url, file, length) nine = type(length) .. ':' .. tostring(length) end)");
    Start();
    ASSERT_TRUE(Until("count(6) == 1"));
    EXPECT_EQ(Text("seen[1]"), "2:1.0.1,0,false,,0");
    // The total is 8 plus the length of the second file; the same two numbers are the lengths
    // accepted for nine at the end.
    EXPECT_EQ(Text("seen[3]"), "6:0," + std::to_string(8 + SmallUpdate()[1].bytes.size()));
    Run("helper:DoNext()");
    ASSERT_TRUE(Until("count(8) == 1"));
    const std::string failure = Text("seen[4]");
    const std::string url = server.Url("/res/demo/new.txt");
    EXPECT_EQ(failure.rfind("8:" + url + ",NotFound,demo/new.txt,", 0), 0u) << failure;
    const std::string text = ",GameUpdateMgr::OnFileDownload() - Failed:" + url + "#0,NotFound";
    // Only the start and the end of the entry are compared, the part between them is left open.
    // The min keeps the offset at 0 when the entry is shorter than the expected text; a plain
    // subtraction would wrap around and make substr throw.
    EXPECT_EQ(failure.substr(failure.size() - std::min(failure.size(), text.size())), text) << failure;
    Run("helper:DoNext()");
    ASSERT_TRUE(Until("count(18) == 1"));
    // Id 13 had a listener too, so its absence here shows that the event did not come.
    EXPECT_EQ(Text("steps()"), "2 4 6 8 14 18");
    EXPECT_EQ(Text("target.self == target and target.p == 1"), "true");
    // 64-bit numbers arrive as the runtime's 64-bit integers.
    EXPECT_TRUE(Text("nine") == "userdata:8" || Text("nine") == "userdata:" + std::to_string(SmallUpdate()[1].bytes.size())) << Text("nine");
}

TEST_F(GameUpdateScriptTest, AnUnpackFailureReachesTheScriptAsAPlainNumberAndDoNextRetriesIt) {
    Site("1.0.1", SmallUpdate());
    // Creating x below it turns demo/new.txt into a folder, so the unpack cannot write a file of
    // that name and ends with the Exception status.
    std::filesystem::create_directories(Res() / "demo/new.txt/x");
    Run("helper:AddListener(E.StartHotUpdateNotify, function() helper:DoNext() end)");
    Run("helper:AddListener(E.UnzipFail, function(status) failed = type(status) .. ':' .. status end)");
    Listen({14, 18});
    Start();
    ASSERT_TRUE(Until("failed ~= nil"));
    EXPECT_EQ(Text("failed"), "number:" + std::to_string(static_cast<int>(Framework::UnzipStatus::Exception)));
    // The obstacle goes first; the action kept by the failure then runs again and gets through. Id
    // 14 appears once in the steps, for the run that worked.
    std::filesystem::remove_all(Res() / "demo/new.txt");
    Run("helper:DoNext()");
    ASSERT_TRUE(Until("count(18) == 1"));
    EXPECT_EQ(Text("steps()"), "14 18");
}

// Nobody is told about id 6 here, so the test waits on the native side for the kept action. The
// extra frames show that the update stays there, with 4 as its one recorded step, until DoNext is
// called.
TEST_F(GameUpdateScriptTest, WithoutAFunctionForSixDoNextStillStartsTheDownload) {
    Site("1.0.1", SmallUpdate());
    Listen({4, 18});
    Start();
    ASSERT_TRUE(FramesUntil([&] { return GameUpdateHelper::Instance()->HasNextAction(); }));
    Frames(3, 0.05);
    EXPECT_EQ(Text("steps()"), "4");
    Run("helper:DoNext()");
    ASSERT_TRUE(Until("count(18) == 1"));
    EXPECT_EQ(RecordVersion(), "1.0.1");
}

TEST_F(GameUpdateScriptTest, AFailedVersionQueryKeepsTheDownloadRetryAndDoNextTwiceEndsOnce) {
    // The download has to fail once so that a retry is already kept when the unrelated version
    // query fails.
    Site("1.0.1", SmallUpdate());
    server.SetFault("/res/demo/new.txt", kivtest::ContentFault::NotFound, 0, true);
    Run("helper:AddListener(E.StartHotUpdateNotify, function() helper:DoNext() end)");
    Listen({1, 8, 18});
    Start();
    ASSERT_TRUE(Until("count(8) == 1"));
    // No version record on the server: the query fails, reaches id 1, and keeps the retry of 8.
    Run("helper:RequestRemoteVersion('" + server.Url("/nothing") + "', 'demo', 1, 'c', 1, 'p')");
    ASSERT_TRUE(Until("count(1) == 1"));
    // The kept retry runs twice; the update still ends once.
    Run("helper:DoNext(); helper:DoNext()");
    ASSERT_TRUE(Until("count(18) == 1"));
    // A second end would arrive in a later frame, so some more are run before the steps are
    // compared.
    Frames(5, 0.05);
    EXPECT_EQ(Text("steps()"), "8 1 18");
}

// The site offers nothing to download, so a start goes from 2 straight to 18. The relays of the
// first start stay bound, and the second start adds another set: its events arrive twice, and
// count(18) goes from 1 to 3.
TEST_F(GameUpdateScriptTest, ASecondStartDoublesTheRelaysAndTheEndUnbindsTheUnpackOnes) {
    Site("1.0.0", {});
    Listen({2, 10, 12, 14, 18});
    Start();
    ASSERT_TRUE(Until("count(18) == 1"));
    Start();
    ASSERT_TRUE(Until("count(18) == 3"));
    EXPECT_EQ(Text("steps()"), "2 18 2 2 18 18");
    // The unpack job's events (also posted by the in-game downloads) reach no function now.
    Run("seen = {}");
    TransferFileList none;
    EventCenter::Broadcast<TransferFileList>(static_cast<int>(HotUpdateEventType::StartUnzipNotify), none);
    EventCenter::Broadcast<float, TransferFileList>(static_cast<int>(HotUpdateEventType::UnzipProgress), 0.5f, none);
    EventCenter::Broadcast<TransferFileList>(static_cast<int>(HotUpdateEventType::UnzipSuccess), none);
    // Counts the raw entries rather than steps(), which would hide an event with id 12.
    EXPECT_EQ(Text("#seen"), "0");
}

// An id stays taken until ClearListeners frees it, and an explicit nil target is accepted like a
// missing one. Calls whose arguments fit no overload must fail with the full name of the method.
TEST_F(GameUpdateScriptTest, ScriptInterfaceChecks) {
    EXPECT_EQ(kivtest::ScriptError(*L, "helper:AddListener(E.HotUpdateComplete, function() end)"), "");
    EXPECT_NE(kivtest::ScriptError(*L, "helper:AddListener(E.HotUpdateComplete, function() end)").find("has a function already"),
              std::string::npos);
    Run("helper:ClearListeners(); helper:AddListener(E.HotUpdateComplete, function() end, nil)");
    EXPECT_NE(kivtest::ScriptError(*L, "helper:StartUpdate(1)").find("invalid arguments to method: Framework.HotUpdate.GameUpdateHelper.StartUpdate"),
              std::string::npos);
    EXPECT_NE(kivtest::ScriptError(*L, "mgr:CheckUpdate('a', 'b', 'c')").find("invalid arguments to method: Framework.HotUpdate.GameUpdateMgr.CheckUpdate"),
              std::string::npos);
    EXPECT_NE(kivtest::ScriptError(*L, "Framework.HotUpdate.GameUpdateMgr.New(1)").find("invalid arguments to ctor method: Framework.HotUpdate.GameUpdateMgr.New"),
              std::string::npos);
    EXPECT_EQ(Text("E.IntToEnum(18) == E.HotUpdateComplete and E.Max ~= nil"), "true");
    EXPECT_EQ(Text("Framework.Singleton_Framework_HotUpdate_GameUpdateMgr.Exists"), "true");
    // DoNext without a kept action does nothing; the instance can be replaced.
    Run("helper:DoNext()");
    Run("Framework.HotUpdate.GameUpdateHelper.Instance = nil");
    // Assigning nil drops the instance, and the next read must deliver one again. The script
    // variable helper still refers to the earlier object.
    EXPECT_EQ(Text("Framework.HotUpdate.GameUpdateHelper.Instance ~= nil"), "true");
    // A failed query before any check reaches the failure callback.
    Run("failed = nil; mgr:RequestRemoteVersionCode(function(t) failed = t end, nil)");
    // No frame runs in between, so the callback has to come from within the call itself.
    EXPECT_NE(Text("failed").find("CheckUpdate"), std::string::npos);
}

}  // namespace
