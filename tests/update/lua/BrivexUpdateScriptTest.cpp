// Scripts drive the publisher update path through BrivexUpdateHelper in a state the binding
// registry filled, with the "halvane" stand-in's version manager on a frame-stepped engine: the
// relays and their handler tables, the new-version record, the errors of a missing component or
// service record, and the exclusion of the own hot update's relays (whose check runs against a
// real content server).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "sdk/VersionManagerStandIn.h"
#include "support/ScriptTestSupport.h"
#include "update/BrivexPathTestSupport.h"
#include "update/GameUpdateTestSupport.h"

extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using sdk::VersionManagerStandIn;

class BrivexUpdateScriptTest : public updatetest::GameUpdateTestBase {
protected:
    void SetUp() override {
        GameUpdateTestBase::SetUp();
        brivextest::ResetNative();
        brivextest::ServiceRecord(true);
        brivextest::BuiltIn(dir.path() / "package", "brivex_source_version", "1.0.2.0");
        brivextest::BuiltIn(dir.path() / "package", "brivex_program_version", "1.0.0.0");
        L = bindings_test::NewBoundState();
        Run(updatetest::kEventRecorderScript);
        Run("E = Framework.HotUpdate.HotUpdateEventType");
    }
    void TearDown() override {
        // The relays and the helper let go of the script functions while the state still lives.
        brivextest::ResetNative();
        L.reset();
        GameUpdateTestBase::TearDown();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    bool Until(const std::string& condition) {
        for (int i = 0; i < 100; ++i) {
            if (Text(condition) == "true") return true;
            Frame(0.25);
        }
        return false;
    }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(BrivexUpdateScriptTest, AScriptDrivesTheResourcePhaseToTheEndAndReadsTheNewVersion) {
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewResources());
    brivextest::AddManager();
    Frame();
    ASSERT_EQ(Error(R"(
        local S = Framework.SingletonScenelet_BrivexUpdateMgr
        assert(S.Exists and BrivexUpdateMgr.Instance == S.Instance)
        helper = BrivexUpdateHelper.Instance
        assert(BrivexUpdateHelper.Instance == helper and type(tostring(helper)) == 'string')
        owner = {name = 'panel'}
        helper:AddListener(E.StartHotUpdateNotify, function(self, version, size, isProgram, info)
            seen[#seen + 1] = '6:' .. self.name .. ',' .. version .. ',' .. size .. ',' .. tostring(isProgram)
            got = info
            helper:DoNext()
        end, owner)
        helper:AddListener(E.UpdateProgressInfo, record(15))
        helper:AddListener(E.HotUpdateComplete, function() error('replaced, never called') end)
        helper:AddListener(E.HotUpdateComplete, record(18))
        helper:StartUpdate(true)
    )"), "");
    ASSERT_TRUE(Until("count(18) == 1"));
    EXPECT_EQ(Text("seen[1]"), "15:获取资源版本信息,0,0,false");
    EXPECT_EQ(Text("count(6)"), "1");
    EXPECT_EQ(Text("seen[2]"), "6:panel,1.0.2.7,3145728,false");
    EXPECT_EQ(Text("seen[#seen]"), "18:");
    EXPECT_EQ(Error(R"(
        local B = Halvane.Brivex
        assert(got.versionStr == '1.0.2.7' and got.needDownloadSize == 3145728)
        assert(got.updateType == B.UpdateType.UpdateType_Source and not got.isCurrentNewest)
        -- Only the fourth part is newer than the package's 1.0.2.0: the download is kept.
        assert(Framework.Singleton_BrivexUtils.Instance:GetSourceVersion() == '1.0.2.7')
    )"), "");
    EXPECT_EQ(log->Count(engine::LogType::Error, "replaced, never called"), 0);
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);
}

TEST_F(BrivexUpdateScriptTest, TheMissingComponentAndServiceRecordAreScriptErrors) {
    EXPECT_TRUE(bindings_test::Contains(Error("local h = BrivexUpdateHelper.Instance"), "no BrivexUpdateMgr component"));
    EXPECT_EQ(Text("Framework.SingletonScenelet_BrivexUpdateMgr.Exists"), "false");

    brivextest::AddManager();
    Frame();
    brivextest::ServiceRecord(false);
    EXPECT_TRUE(bindings_test::Contains(Error("BrivexUpdateMgr.Instance:Init()"), "no publisher service record"));
    EXPECT_TRUE(bindings_test::Contains(Error("local h = BrivexUpdateHelper.Instance"), "no publisher service record"));
    EXPECT_TRUE(bindings_test::Contains(Error("BrivexUpdateMgr.Instance:CheckUpdate()"), "Init has not run"));

    // A script that answers a phase that never started finds nothing to continue or stop; progress
    // without a function is ignored, and a failing function of a box is reported.
    brivextest::ServiceRecord(true);
    EXPECT_EQ(Error(R"(
        local m = BrivexUpdateMgr.Instance
        m:DoNext()
        m:Cancel()
        local h = BrivexUpdateHelper.Instance
        h:DoNext()
        h:InstallApk('/sdcard/none.apk')
        h:AddListener(E.UpdateMessageBoxInfo, function(msg) error('box handler broke on ' .. msg) end)
        m:OnUpdateProgressInfo(ZorvatMobile.ZorvatMobileVersionCallBack.VERSIONSTAGE.VS_SourceDownload, 'x', 3, 12, false)
        m:OnUpdateMessageBoxInfo('m', Halvane.Brivex.MessageBoxType.MessageBoxType_Normal, false, 7)
    )"), "");
    EXPECT_EQ(log->Count(engine::LogType::Log, "OnUpdateProgressInfo with ZorvatMobileVersionCallBack"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Log, "msgBoxType:MessageBoxType_Normal,isError:False,errorCode:7"), 1);
    // A failing handler is reported and does not reach into the service's step.
    EXPECT_EQ(log->Count(engine::LogType::Error, "update event 16 failed"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "box handler broke on m"), 1);
}

TEST_F(BrivexUpdateScriptTest, TheOwnHotUpdatesRelaysShutThePublisherPathOut) {
    brivextest::AddManager();
    Frame();
    const std::string error = Error("Framework.HotUpdate.GameUpdateHelper.Instance:StartUpdate('" + server.Url("/v.manifest") +
                                    "', '" + server.Url("/p.manifest") + "') local h = BrivexUpdateHelper.Instance");
    EXPECT_TRUE(bindings_test::Contains(error, "inconsistent signature for event type 6")) << error;
    // Nothing was kept: the next use fails the same way.
    EXPECT_TRUE(bindings_test::Contains(Error("local h = BrivexUpdateHelper.Instance"), "event type 6"));
}

}  // namespace
