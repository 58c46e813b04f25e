// The publisher update path's component on a frame-stepped engine with the "halvane" stand-in's
// version manager: the SDK's start-up, the program phase and then the resource phase, the retry
// after an error, cancelling, and the log lines of the service's callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "resources/FileUtils.h"
#include "sdk/VersionManagerStandIn.h"
#include "startup/NimbraConfig.h"
#include "update/BrivexPathTestSupport.h"
#include "update/BrivexUtils.h"

namespace {

namespace fs = std::filesystem;
using Framework::FileUtils;
using sdk::NativeStandIns;
using sdk::VersionManagerStandIn;

class BrivexUpdateMgrTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        brivextest::ResetNative();
        FileUtils::ResetForTesting();
        FileUtils::Init();
        brivextest::ServiceRecord(true);
        brivextest::BuiltIn(dir.path() / "package", "brivex_source_version", "1.0.1.0");
        mgr = brivextest::AddManager();
        events.Listen();
    }
    void TearDown() override {
        player.reset();
        brivextest::ResetNative();
        FileUtils::ResetForTesting();
        EngineTest::TearDown();
    }
    // Frames until the transcript holds an event starting with `prefix` (at most 100).
    bool RunUntil(const std::string& prefix) {
        // The search covers the whole transcript, so an event that was seen earlier ends the loop
        // with no frame run. To wait for a second event of the same id, compare Steps() instead,
        // as the retry test does.
        for (int i = 0; i < 100 && !events.Has(prefix); ++i) Frame(0.25);
        return events.Has(prefix);
    }
    // Reads the config last handed to the version manager, so a phase must have been started
    // before. 20 is the program phase, 21 the resource phase.
    int UpdateType() const { return nlohmann::json::parse(*VersionManagerStandIn::LastConfig())["m_update_type"]; }
    // Reads the file on disk instead of asking the component, so a version that was announced but
    // not written would be noticed. An empty result means there is no file.
    std::string Saved() const {
        const fs::path file = fs::path(FileUtils::LocalResRootPath()) / "brivex_source_version";
        if (!fs::exists(file)) return "";
        const auto bytes = kivtest::ReadBinaryFile(file);
        return BrivexVersionManifestData::FromJson(std::string(bytes.begin(), bytes.end()))->version;
    }
    int Lines(const std::string& text) const { return log->Count(engine::LogType::Log, text); }

    BrivexUpdateMgr* mgr = nullptr;
    brivextest::EventTranscript events;
};

TEST_F(BrivexUpdateMgrTest, InitNeedsTheServiceRecordAndHandsTheKeyOnlyToTheSdk) {
    EXPECT_THROW(mgr->CheckUpdate(), std::logic_error) << "no phase before Init";
    // Without the record Init throws before it reaches the SDK, which is why no halvane_init call
    // is recorded. The failure is not final: the same component initialises once the record is
    // back.
    brivextest::ServiceRecord(false);
    EXPECT_THROW(mgr->Init(), std::runtime_error);
    EXPECT_TRUE(NativeStandIns::Calls("halvane_init").empty());

    brivextest::ServiceRecord(true);
    mgr->Init();
    const auto config = Framework::NimbraConfigMgr::ConfigFor("hotfix/1", Framework::EGameConfigUrlType::DisTest);
    ASSERT_NE(config, nullptr);
    // The SDK's initialise info is the one place where the key is expected. The checks below look
    // for it in the log lines so far and in the config JSON of the phase, and must not find it.
    const auto sent = Halvane::HalvaneCommon::initializeInfo;
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GameId, config->GameId());
    EXPECT_EQ(sent->GameKey, config->GameKey());
    ASSERT_EQ(NativeStandIns::Calls("halvane_init").size(), 1u);
    for (const auto& e : log->Entries()) EXPECT_EQ(e.message.find(config->GameKey()), std::string::npos) << e.message;

    mgr->CheckUpdate();
    const auto sentConfig = nlohmann::json::parse(*VersionManagerStandIn::LastConfig());
    EXPECT_EQ(sentConfig["m_update_type"], 20) << "no argument: the program phase";
    EXPECT_EQ(sentConfig["basic_version"]["m_server_url_list"][0], config->GameUpdateUrl());
    EXPECT_EQ(sentConfig["basic_version"]["halvane_service_id"], config->UpdateChannelId());
    EXPECT_EQ(sentConfig.dump().find(config->GameKey()), std::string::npos);
}

TEST_F(BrivexUpdateMgrTest, ANewestProgramGoesStraightToTheResourcesWhichArriveAndAreSaved) {
    // Managers take the scenarios in the order they are created: the first answers the program
    // phase with "newest", the second serves the resource phase that follows by itself.
    VersionManagerStandIn::SetScenarios({VersionManagerStandIn::Newest(), VersionManagerStandIn::NewResources()});
    mgr->Init();
    mgr->CheckUpdate(false);
    EXPECT_EQ(UpdateType(), 20);
    EXPECT_TRUE(mgr->isUpdating());
    ASSERT_TRUE(RunUntil("6:"));
    EXPECT_EQ(UpdateType(), 21);
    EXPECT_TRUE(mgr->hasProgramCheck());
    EXPECT_EQ(events.seen.front(), "15:获取程序版本信息,0,0,false");
    EXPECT_EQ(Lines("当前已是最新应用版本，应用版本更新结束，开始资源版本更新"), 1);
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 1) << "the program phase's manager went after its step";
    // Event 6 carries version, size in bytes, program flag and update type. 3145728 bytes are 3 *
    // 1024 * 1024, hence the "3M" in the log line below.
    EXPECT_TRUE(events.Has("6:1.0.2.7,3145728,false,1"));
    EXPECT_EQ(Lines("获取;到新版本:1.0.2.7,需要的下载大小是:3M"), 1);

    // The download begins only after this answer to event 6.
    mgr->DoNext();
    ASSERT_TRUE(RunUntil("18:"));
    EXPECT_EQ(events.Steps(), "6 18") << "no program event 6";
    EXPECT_EQ(Saved(), "1.0.2.7");
    EXPECT_EQ(Lines("通知本地资源已更新，新版本号：1.0.2.7"), 1);
    EXPECT_EQ(Lines("回调更新流程成功，更新流程结束"), 1);
    // The frame step that heard the end stopped the service once its drive step returned.
    EXPECT_FALSE(mgr->isUpdating());
    EXPECT_FALSE(mgr->hasProgramCheck());
    EXPECT_EQ(mgr->mgr(), nullptr);
    // A manager or callback still counted here would mean that the end of the run left native
    // objects behind.
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0);
    EXPECT_EQ(VersionManagerStandIn::LiveCallbacks(), 0);
}

TEST_F(BrivexUpdateMgrTest, ANewProgramEndsTheRunWithItsPackageWhichReachesTheInstaller) {
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewProgram());
    sdk::JavaArgs installed;
    // The lambda keeps the arguments in a local, so the test can check what Java was given.
    // Returning 0 stands for success.
    sdk::JavaClass::DefineStatic(Halvane::Brivex::BrivexFunction::kUpdateHelperClass, "installAPK", sdk::JavaKind::Int,
                                 [&](const sdk::JavaArgs& args) {
                                     installed = args;
                                     return sdk::JavaResult(0);
                                 });
    auto helper = BrivexUpdateHelper::Instance();
    // Init is not called in this test, so StartUpdate has to bring the SDK up itself before the
    // phase can run.
    helper->StartUpdate(false);
    ASSERT_TRUE(RunUntil("6:"));
    EXPECT_EQ(events.seen.back(), "6:1.2.3.0,4194304,true,2");
    const std::size_t seen = events.seen.size();
    // Not even a progress event may arrive in these frames, since the size of the whole transcript
    // is compared, not just Steps().
    Frames(3, 0.25);
    EXPECT_EQ(events.seen.size(), seen) << "the service waits for DoNext";
    helper->DoNext();
    ASSERT_TRUE(RunUntil("17:"));
    EXPECT_EQ(events.seen.back(), "17:/sdcard/kiv/update.apk");
    EXPECT_EQ(Lines("已经通知安装apk，更新流程结束"), 1);
    EXPECT_FALSE(mgr->exitUpdate()) << "the run ended in the same frame step";
    // The extra frames would show a resource phase starting after the program phase: a second 6 or
    // an 18 would then join the steps.
    Frames(5, 0.25);
    EXPECT_EQ(events.Steps(), "6 17");
    EXPECT_FALSE(mgr->isUpdating());
    EXPECT_EQ(mgr->mgr(), nullptr);

    // Event 17 only announces the package's path. The install is a separate call, which passes
    // Java the path first and the current activity second.
    helper->InstallApk("/sdcard/kiv/update.apk");
    EXPECT_EQ(installed, (sdk::JavaArgs{std::string("/sdcard/kiv/update.apk"), sdk::JavaPlayer::DefaultActivity()}));
}

TEST_F(BrivexUpdateMgrTest, AnErrorShowsEvent16AndDoNextRunsThePhaseAgain) {
    const std::uint32_t noSpace = VersionManagerStandIn::DownloadErrorCode(5, 28);
    VersionManagerStandIn::SetScenarios({VersionManagerStandIn::WithErrorAt(VersionManagerStandIn::NewResources(), 6, noSpace),
                                         VersionManagerStandIn::NewResources()});
    mgr->Init();
    // With true the program phase is skipped, so the first config sent already has type 21.
    mgr->CheckUpdate(true);
    EXPECT_EQ(UpdateType(), 21);
    ASSERT_TRUE(RunUntil("6:"));
    mgr->DoNext();
    ASSERT_TRUE(RunUntil("16:"));
    const std::string code = std::to_string(noSpace);
    EXPECT_EQ(events.seen.back(), "16:磁盘空间不足，请旅者清理空间后重试,true," + code);
    EXPECT_EQ(Lines("OnUpdateMessageBoxInfo,msg:磁盘空间不足，请旅者清理空间后重试,msgBoxType:MessageBoxType_Retry,"
                    "isError:True,errorCode:" + code),
              1);
    EXPECT_TRUE(mgr->isUpdating()) << "the service waits for the scripts' answer";

    mgr->DoNext();
    // The retry makes a new manager within DoNext itself, before another frame runs. It takes the
    // second scenario, which has no error.
    EXPECT_EQ(NativeStandIns::Calls("CreateVersionManager").size(), 2u);
    // RunUntil("6:") would return at once here, because the 6 from before the error is still in
    // the transcript.
    for (int i = 0; i < 100 && events.Steps() != "6 16 6"; ++i) Frame(0.25);
    mgr->DoNext();
    ASSERT_TRUE(RunUntil("18:"));
    EXPECT_EQ(events.Steps(), "6 16 6 18");
    EXPECT_EQ(Saved(), "1.0.2.7");
}

TEST_F(BrivexUpdateMgrTest, CancelStopsTheServiceMidPhaseAndThePathStaysSilent) {
    mgr->Cancel();  // nothing to stop
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewResources());
    mgr->Init();
    mgr->CheckUpdate(true);
    ASSERT_TRUE(RunUntil("6:"));
    mgr->DoNext();
    // Four frames bring the service into the download but not to its end, so Cancel meets a phase
    // with work under way.
    Frames(4, 0.25);
    ASSERT_TRUE(events.Has("15:下载资源 ["));
    mgr->Cancel();
    EXPECT_FALSE(mgr->isUpdating());
    EXPECT_FALSE(mgr->hasProgramCheck());
    EXPECT_EQ(mgr->mgr(), nullptr);
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0);
    const std::size_t seen = events.seen.size();
    Frames(10, 0.25);
    // A late answer from the scripts must not revive the cancelled run.
    mgr->DoNext();
    EXPECT_EQ(events.seen.size(), seen);
    EXPECT_EQ(Saved(), "1.0.1.0") << "the package's version, saved when the phase began, stays";
}

TEST_F(BrivexUpdateMgrTest, AServiceThatCannotStartLeavesTheRunSilentButForItsErrorLine) {
    VersionManagerStandIn::SetCreateFails(true);
    mgr->Init();
    // The failed start does not throw. It leaves one error line, sends no event and never polls
    // the service.
    mgr->CheckUpdate(false);
    EXPECT_EQ(log->Count(engine::LogType::Error, "the program update cannot start"), 1);
    Frames(10, 0.25);
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(VersionManagerStandIn::PollCount(), 0);
    // The scripts can still give up on it, or try again.
    VersionManagerStandIn::SetCreateFails(false);
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewProgram());
    // The second attempt needs no new Init, as the SDK is already up from the first.
    mgr->CheckUpdate(false);
    ASSERT_TRUE(RunUntil("6:"));
    mgr->Cancel();
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0);
}

TEST_F(BrivexUpdateMgrTest, TheCallbacksLogWhatTheyHear) {
    struct Row {
        std::function<void()> call;
        std::vector<std::string> lines;
    };
    Halvane::Brivex::NewVersionInfo big;
    big.versionStr = "2.0.0.1";
    big.needDownloadSize = 1572864;
    // The first row gives 256 * 100 / 1024 = 25. A total of 0 logs no progressValue, since there
    // is nothing to divide by. The third row's sizes are cut to their low 32 bits, 3 and 12,
    // before the percentage is taken, so it reads 25 and not 99. The speed line appears only while
    // downloading. 1572864 bytes are 1.5 * 1024 * 1024, hence "1.5M".
    const std::vector<Row> rows = {
        {[&] { mgr->OnUpdateProgressInfo("下载资源", 256, 1024, true); },
         {"OnUpdateProgressInfo,msg:下载资源,nowSize:256,totalSize:1024,isDownloading:True", "progressValue:25",
          "下载资源,正在下载，当前下载速度:0KB/s"}},
        {[&] { mgr->OnUpdateProgressInfo("解压资源", 5, 0, false); },
         {"OnUpdateProgressInfo,msg:解压资源,nowSize:5,totalSize:0,isDownloading:False"}},
        {[&] { mgr->OnUpdateProgressInfo(ZorvatMobile::VERSIONSTAGE::VS_SourceDownload, "x", (1ull << 32) + 3, (1ull << 32) + 12, false); },
         {"OnUpdateProgressInfo with ZorvatMobileVersionCallBack", "OnUpdateProgressInfo,msg:x,nowSize:3,totalSize:12,isDownloading:False",
          "progressValue:25"}},
        {[&] { mgr->OnNoticeNewVersionInfo(big); }, {"获取;到新版本:2.0.0.1,需要的下载大小是:1.5M"}},
        {[&] { mgr->OnNoticeFirstExtractSuccess(); }, {"通知首包解压完成"}},
        {[&] { mgr->OnNoticeServerCfgInfo("{\"a\":1}"); }, {"OnNoticeServerCfgInfo: {\"a\":1}"}},
        {[&] { mgr->OnActionMsgArrive("notice"); }, {"OnActionMsgArrive: notice"}},
        {[&] { mgr->OnNoticeChangeSourceVersion("3.0.0.0"); }, {"通知本地资源已更新，新版本号：3.0.0.0"}},
    };
    for (const Row& row : rows) {
        log->Clear();
        row.call();
        std::vector<std::string> lines;
        for (const auto& e : log->Entries()) {
            // The comparison is on the exact list in order, so an additional line of type Log
            // fails the row. Lines of other types are left out.
            if (e.type == engine::LogType::Log) lines.push_back(e.message);
        }
        EXPECT_EQ(lines, row.lines);
    }
    EXPECT_EQ(Saved(), "3.0.0.0");
    // Beside the progress events, the new-version callback alone broadcasts; the remaining ones
    // just log or save. Index 2 is the third row's event, which shows that the row with total 0
    // sent its event too.
    EXPECT_EQ(events.Steps(), "6");
    EXPECT_EQ(events.seen[2], "15:x,3,12,false");
}

}  // namespace
