// The update service against the "halvane" stand-in's version manager: texts, the speed counter,
// the configuration of each phase, and whole phases on a frame-stepped engine.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/Halvane.h"
#include "cloud/NativeLibrary.h"
#include "core/CLogger.h"
#include "engine/Component.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "sdk/JavaClass.h"
#include "sdk/NativeStandIns.h"
#include "sdk/VersionManagerStandIn.h"
#include "update/BrivexFunction.h"
#include "update/BrivexMgrImp.h"

namespace {

using namespace Halvane::Brivex;
using sdk::VersionManagerStandIn;
using sdk::VersionStep;
using Json = nlohmann::ordered_json;
using Stage = ZorvatMobile::VERSIONSTAGE;

// Every callback the game gets, one line each, logged as it arrives.
class Transcript : public BrivexCallBackInterface {
public:
    // Holds the formatted calls in order of arrival. Tests compare these texts literally, so
    // changing a format below means changing the expected tables too.
    std::vector<std::string> lines;
    // Keeps the whole structures beside the lines, for checks on single fields and for counting
    // how many versions were announced.
    std::vector<NewVersionInfo> versions;
    std::function<void()> onMessageBox;

    // Logs before the line is moved into the vector, since its content is unspecified afterwards.
    // The prefix lets a test find the same line in the engine log.
    void Add(std::string line) {
        Framework::CLogger::Log("update service: " + line);
        lines.push_back(std::move(line));
    }
    // The line is built before the structure is moved into versions. The type is written as its
    // number: 1 for a resource update and 2 for a program update in the expected lines.
    void OnNoticeNewVersionInfo(NewVersionInfo info) override {
        Add("new version " + info.versionStr + " size=" + std::to_string(info.needDownloadSize) +
            " newest=" + (info.isCurrentNewest ? "yes" : "no") + " type=" +
            std::to_string(static_cast<int>(info.updateType)) + " user=[" + info.userDefineStr + "]");
        versions.push_back(std::move(info));
    }
    // Received comes before total here, while OnProgress takes the total first: OnProgress(stage,
    // 2048, 1024) ends as "1024/2048".
    void OnUpdateProgressInfo(const std::string& msg, std::uint32_t now, std::uint32_t total, bool downloading) override {
        Add("progress " + msg + " " + std::to_string(now) + "/" + std::to_string(total) + (downloading ? " down" : ""));
    }
    void OnUpdateMessageBoxInfo(const std::string& msg, MessageBoxType type, bool isError, std::uint32_t code) override {
        Add("message " + msg + " box=" + std::to_string(static_cast<int>(type)) + " error=" + (isError ? "yes" : "no") +
            " code=" + std::to_string(code));
        if (onMessageBox) onMessageBox();
    }
    void OnNoticeInstallApk(const std::string& path) override { Add("install " + path); }
    void OnNoticeUpdateSuccess() override { Add("success"); }
    void OnNoticeChangeSourceVersion(const std::string& version) override { Add("source version " + version); }
    void OnNoticeFirstExtractSuccess() override { Add("first extract done"); }

    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // The answer stays true once such a line has arrived, so waiting for a second one needs a
    // longer prefix or a count.
    bool Has(const std::string& prefix) const {
        for (const auto& l : lines) {
            if (l.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

// Answers the service's questions with fixed values. The members are public so that a test can
// change one before the service starts and builds its configuration.
class Folders : public BrivexDateInterface {
public:
    std::string temp = "/data/kiv/res/BrivexTemp";
    std::string save = "/data/kiv/res";
    std::string drovel = "/data/kiv/BrivexDrovelPath";
    std::string source = "1.0.1.0";
    std::string program = "1.0.0";
    // Logs requests for the resource version only; the resource phase must ask once and the
    // program phase not at all.
    std::vector<std::string> asked;

    std::string GetUpdateTempPath() override { return temp; }
    std::string GetUpdateSourceSavePath() override { return save; }
    std::string GetUserDateString() override { return ""; }
    std::string GetCurrentSourceVersion() override {
        asked.push_back("source");
        return source;
    }
    std::string GetCurrentProgramVersion() override { return program; }
    std::string GetUpdateDrovelPath() override { return drovel; }
};

// Drives the service once a frame, as the game's update component does.
class Driver : public engine::Component {
    KIV_TYPE(Driver, engine::Component, "Test.BrivexDriver")
public:
    std::shared_ptr<BrivexMgrInterface> service;
    // The pointer is empty until a test hands over a service, and frames may run before that.
    void Update() override {
        if (service) service->DriveUpdateService();
    }
};

// This state is static and outlives a test, so it is reset before and after each service test, and
// also between the cases of the failed starts. Info is the level at which the configuration turns
// both of its log switches on.
void ResetNative() {
    sdk::NativeStandIns::Reset();
    sdk::JavaClass::Reset();
    Halvane::NativeLibrary::SetLibraryFolder("");
    Halvane::ADebug::SetLevel(Halvane::ADebug::LogPriority::Info);
}

// --- texts and the speed counter ----------------------------------------------------------------

TEST(BrivexTexts, SizeTextsSwitchFromKilobytesToMegabytesAbove1048575) {
    struct Case {
        std::uint64_t total, now;
        const char* text;
    };
    // The total alone picks the unit for both numbers: 786432 of 3145728 is shown as 0.75MB,
    // although it is less than one megabyte. 1048575 / 1024 is 1023.999, which rounds to
    // 1024.00KB, and a total of 0 gives dashes whatever has been received.
    const Case cases[] = {
        {0, 0, "[-/-]"},
        {0, 500, "[-/-]"},
        {1048575, 1048575, "[1024.00KB/1024.00KB]"},
        {1048575, 512, "[0.50KB/1024.00KB]"},
        {1048576, 1048576, "[1.00MB/1.00MB]"},
        {3u << 20, 786432, "[0.75MB/3.00MB]"},
    };
    for (const Case& c : cases) EXPECT_EQ(BrivexMgrImp::GetDownSizeShowString(c.total, c.now), c.text) << c.total;
}

TEST(BrivexTexts, ErrorTypesGiveTheirMessagesInBothLanguages) {
    struct Case {
        std::int32_t type;
        const char* chinese;
        const char* english;
    };
    // Types 0 and 9 have no text of their own and get the general failure message.
    const Case cases[] = {
        {3, "磁盘空间不足，请旅者清理空间后重试", "Not Enough Storage Space. Please Make Room for the Update."},
        {8, "当前的环境下载异常，请旅者到市场下载最新版本", "Connection Error. Please Get the Latest Version of the App."},
        {0, "更新失败,请旅者重试", "Update Failed"},
        {9, "更新失败,请旅者重试", "Update Failed"},
    };
    const BrivexErrorString chinese;
    const BrivexErrorStringEnglish english;
    for (const Case& c : cases) {
        EXPECT_EQ(chinese.GetUpdateErrorString(c.type), c.chinese) << c.type;
        EXPECT_EQ(english.GetUpdateErrorString(c.type), c.english) << c.type;
    }
}

TEST(BrivexTexts, ProgressTextsTellWhichStagesDownload) {
    struct Case {
        Stage stage;
        UpdateType phase;
        const char* chinese;
        const char* english;
        bool downloading;
    };
    // The phase changes the text only for the version stage, and there only in Chinese. A stage
    // value outside the known ones, such as 55, falls back to the general text and counts as no
    // download.
    const Case cases[] = {
        {Stage::VS_Brivex_Version, UpdateType::UpdateType_Source, "获取资源版本信息", "Getting Version Info", false},
        {Stage::VS_Brivex_Version, UpdateType::UpdateType_Program, "获取程序版本信息", "Getting Version Info", false},
        {Stage::VS_ApkUpdateDownFullApk, UpdateType::UpdateType_Program, "下载文件", "Downloading Files", true},
        {Stage::VS_ApkUpdateCheckFull, UpdateType::UpdateType_Program, "校验文件", "Checking Files", false},
        {Stage::VS_SourceDownload, UpdateType::UpdateType_Source, "下载资源", "Downloading Resources", true},
        {Stage::VS_ApkUpdate, UpdateType::UpdateType_Program, "正在更新中", "Updating.", false},
        {static_cast<Stage>(55), UpdateType::UpdateType_Source, "正在更新中", "Updating.", false},
    };
    const BrivexInfoString chinese;
    const BrivexInfoStringEnglish english;
    for (const Case& c : cases) {
        // Starts from the opposite of the expected answer, so a call that leaves the output
        // parameter untouched fails. It is set again before the English call for the same reason.
        bool down = !c.downloading;
        EXPECT_EQ(chinese.GetUpdateInfoString(c.stage, c.phase, down), c.chinese);
        EXPECT_EQ(down, c.downloading) << static_cast<int>(c.stage);
        down = !c.downloading;
        EXPECT_EQ(english.GetUpdateInfoString(c.stage, c.phase, down), c.english);
        EXPECT_EQ(down, c.downloading) << static_cast<int>(c.stage);
    }
}

TEST(BrivexSpeed, TheWeightedMeanFavoursTheNewestOfFiveSamples) {
    BrivexSpeedCounter counter;
    EXPECT_EQ(counter.GetSpeed(), 0u);
    // Weights are the squares of the positions, oldest first: 1, 4 and 9 for three samples. 3600 /
    // 14 is 257.14, and the fraction is cut.
    for (std::uint32_t s : {100u, 200u, 300u}) counter.AddSample(s);
    EXPECT_EQ(counter.GetSpeed(), 257u);  // (100 + 800 + 2700) / 14
    EXPECT_EQ(counter.GetCurrentSpeed(), 300u);
    // Brings the count to six, one more than the counter keeps. The remaining sum is 16400, and
    // 16400 / 55 is 298.18, cut to 298.
    for (std::uint32_t s : {300u, 300u, 300u}) counter.AddSample(s);
    EXPECT_EQ(counter.SampleCount(), 5u);
    // 100 is gone: (200 + 4 * 300 + 9 * 300 + 16 * 300 + 25 * 300) / 55.
    EXPECT_EQ(counter.GetSpeed(), 298u) << "the oldest sample is dropped";
    // Large samples do not wrap in the weighting.
    BrivexSpeedCounter fast;
    // One sample is 419430400, which fits in 32 bits, but 25 times that does not, so the sum needs
    // a wider type.
    for (int i = 0; i < 5; ++i) fast.AddSample(400u << 20);
    EXPECT_EQ(fast.GetSpeed(), 400u << 20);
}

class BrivexProgressTest : public ::testing::Test {
protected:
    // Only a callback is set: these tests call the service's native callbacks directly, with no
    // folders, no native manager and no frames.
    void SetUp() override {
        service = std::make_shared<BrivexMgrImp>();
        service->SetCallBack(transcript);
    }
    std::shared_ptr<Transcript> transcript = std::make_shared<Transcript>();
    std::shared_ptr<BrivexMgrImp> service;
};

TEST_F(BrivexProgressTest, OnlyADownloadStageWithSaneSizesGetsASuffixAndCounts) {
    // The arguments are total, then received. A total of 0, and then 200 received of 100, are
    // passed on to the game but get no size suffix and do not start the counter.
    service->OnProgress(Stage::VS_SourceDownload, 0, 0);
    service->OnProgress(Stage::VS_SourceDownload, 100, 200);
    EXPECT_FALSE(service->Speed().Counting());
    service->OnProgress(Stage::VS_SourceDownload, 2048, 1024);
    EXPECT_TRUE(service->Speed().Counting());
    service->OnProgress(Stage::VS_SourceExtract, 2048, 1024);
    EXPECT_FALSE(service->Speed().Counting()) << "a stage that is not a download stops the counter";
    // A download stage after the unpacking starts the counter afresh: it is counting again but has
    // no sample yet.
    service->OnProgress(Stage::VS_SourceUpdateDownloadList, 4096, 0);
    EXPECT_TRUE(service->Speed().Counting());
    EXPECT_EQ(service->Speed().SampleCount(), 0u);
    const std::vector<std::string> expected = {
        "progress 下载资源 0/0 down",
        "progress 下载资源 200/100 down",
        "progress 下载资源 [1.00KB/2.00KB] 1024/2048 down",
        "progress 解压资源 1024/2048",
        "progress 下载配置文件 [0.00KB/4.00KB] 0/4096 down",
    };
    EXPECT_EQ(transcript->lines, expected);
}

TEST_F(BrivexProgressTest, SizesAboveThirtyTwoBitsAreCutToTheirLowBits) {
    // Equal to 4294972296. Cutting to 32 bits leaves 5000 for the total and 4000 for the received
    // size, while the suffix still shows 4096.00MB for both.
    const std::uint64_t big = (1ull << 32) + 5000;
    service->OnProgress(Stage::VS_SourceDownload, big, big - 1000);
    // The suffix reads the full sizes; the callback gets their low 32 bits.
    EXPECT_EQ(transcript->lines.back(), "progress 下载资源 [4096.00MB/4096.00MB] 4000/5000 down");
    ZorvatMobile::VERSIONINFO info{};
    info.needDownloadSize = big;
    service->OnGetNewVersionInfo(info);
    // The message is JSON text, and the service turns this pair into the first-extract callback.
    service->OnActionMsg(R"({"first_extract":"success"})");
    EXPECT_TRUE(transcript->Has("first extract done"));
}

// --- the service on a frame-stepped engine --------------------------------------------------------

class BrivexServiceTest : public kivtest::EngineTest {
protected:
    // The engine must be up before the scene object can be created, and the native state is reset
    // before any service can read it.
    void SetUp() override {
        EngineTest::SetUp();
        ResetNative();
        driver = engine::SceneObject::Create("update")->AddComponent<Driver>();
    }
    // Undoes SetUp in reverse order. The driver may still hold its own reference to the service
    // after the first line.
    void TearDown() override {
        service.reset();
        ResetNative();
        EngineTest::TearDown();
    }

    // A service of the given kind through the factory, with the Java helper answering a path.
    void Make(UpdateInitType type, bool gray = false, bool firstExtract = false,
              StringInitType language = StringInitType::Chinese) {
        // Every Make in a test goes through the same factory, which keeps one service; tests that
        // need several services create a factory of their own.
        service = factory.CreateBrivexMgr(transcript, folders);
        ASSERT_NE(service, nullptr);
        UpdateInitInfo init;
        // The address, ids and names set here come back literally in the configuration tests.
        init.updateInitType = type;
        init.gameUpdateUrl = "http://127.0.0.1:8080/update";
        init.updateChannelId = 4711;
        init.userId = "player-7";
        init.worldId = "world-2";
        init.grayUpdate = gray;
        EXPECT_TRUE(service->InitUpdateMgr(init, firstExtract, language));
        // From here on each frame drives the service, but the test must still call
        // StartUpdateService itself.
        driver->service = service;
    }
    // Sets up both the current activity and the helper method that returns the package path. It
    // must run before StartUpdateService, which writes that path into the configuration. The path
    // is captured by value because the lambda is called after this function has returned.
    static void DefineJavaHelper(std::optional<std::string> path) {
        sdk::JavaClass::SetStaticField(BrivexFunction::kPlayerActivityClass, BrivexFunction::kCurrentActivityField,
                                       sdk::JavaObject{"android.app.Activity", 1});
        sdk::JavaClass::DefineStatic(BrivexFunction::kUpdateHelperClass, "GetApkAbsPath", sdk::JavaKind::String,
                                     [path](const sdk::JavaArgs&) { return sdk::JavaResult(path); });
    }
    // The cast is unchecked: it relies on the factory creating a BrivexMgrImp and on Make having
    // run.
    BrivexMgrImp& Imp() { return static_cast<BrivexMgrImp&>(*service); }
    // Frames until the transcript holds a line starting with `prefix` (at most `limit`).
    bool RunUntil(const std::string& prefix, int limit = 100, double dt = 0.25) {
        for (int i = 0; i < limit; ++i) {
            // Looks before stepping, so a line that is already there costs no frame. The return
            // below looks once more, after the last frame. The default limit covers 100 * 0.25 =
            // 25 seconds of engine time.
            if (transcript->Has(prefix)) return true;
            Frame(dt);
        }
        return transcript->Has(prefix);
    }
    // Dereferences the stored text, so it may be called only after a start has handed a
    // configuration to the native manager. It returns the latest one, which changes when the next
    // phase starts.
    Json Config() const { return Json::parse(*VersionManagerStandIn::LastConfig()); }
    // ordered_json keeps the members in the order of the text, so comparing the result checks the
    // order of the members as well as their names.
    static std::vector<std::string> Keys(const Json& j) {
        std::vector<std::string> keys;
        for (const auto& item : j.items()) keys.push_back(item.key());
        return keys;
    }

    BrivexFactory factory;
    std::shared_ptr<Transcript> transcript = std::make_shared<Transcript>();
    std::shared_ptr<Folders> folders = std::make_shared<Folders>();
    std::shared_ptr<BrivexMgrInterface> service;
    Driver* driver = nullptr;
};

TEST_F(BrivexServiceTest, TheFactoryKeepsOneServiceAndRefusesMissingParts) {
    // A refused call leaves nothing behind: the next call with both parts creates the service.
    // Later calls return that same service, even with other callback and folder objects.
    EXPECT_EQ(factory.CreateBrivexMgr(nullptr, folders), nullptr);
    EXPECT_EQ(factory.CreateBrivexMgr(transcript, nullptr), nullptr);
    auto first = factory.CreateBrivexMgr(transcript, folders);
    EXPECT_EQ(factory.CreateBrivexMgr(std::make_shared<Transcript>(), std::make_shared<Folders>()), first);
    EXPECT_EQ(factory.GetBrivexMgr(), first);
    auto loose = std::make_shared<BrivexMgrImp>();
    EXPECT_FALSE(loose->StartUpdateService()) << "no callback and no folders";
}

TEST_F(BrivexServiceTest, TheResourceConfigurationMemberByMember) {
    DefineJavaHelper("/data/app/kiv/base.apk");
    // A raw string, so the quote and the backslash are real characters of the path. They show
    // whether the configuration text escapes its values.
    folders->save = R"(/data/kiv "res"\x)";
    Make(UpdateInitType::UpdateInitType_OnlySource, /*gray=*/false, /*firstExtract=*/true);
    ASSERT_TRUE(service->StartUpdateService());
    const Json c = Config();
    EXPECT_EQ(Keys(c), (std::vector<std::string>{"m_update_type", "log_debug", "log_error", "log_save_path",
                                                 "need_down_size", "drovel_path", "basic_version", "first_extract",
                                                 "full_diff"}));
    // Of the four update types in these tests, 20 is the program and 21 the resources; the gray
    // variants are 22 and 23.
    EXPECT_EQ(c["m_update_type"], 21);
    EXPECT_EQ(c["log_debug"], true);
    EXPECT_EQ(c["log_error"], true);
    EXPECT_EQ(c["log_save_path"], folders->temp);
    EXPECT_EQ(c["need_down_size"], true);
    EXPECT_EQ(c["drovel_path"], folders->drovel);
    const Json& basic = c["basic_version"];
    EXPECT_EQ(Keys(basic), (std::vector<std::string>{"m_server_url_list", "halvane_service_id", "m_cur_app_version_str",
                                                     "m_cur_src_version_str", "halvane_user_id", "halvane_world_id"}));
    EXPECT_EQ(basic["m_server_url_list"], Json::array({"http://127.0.0.1:8080/update"}));
    EXPECT_EQ(basic["halvane_service_id"], 4711);
    EXPECT_EQ(basic["m_cur_app_version_str"], "1.0.0");
    EXPECT_EQ(basic["m_cur_src_version_str"], "1.0.1.0");
    EXPECT_EQ(basic["halvane_user_id"], "player-7");
    EXPECT_EQ(basic["halvane_world_id"], "world-2");
    // The folder with a quote and a backslash arrives unchanged.
    const Json& extract = c["first_extract"];
    EXPECT_EQ(Keys(extract), (std::vector<std::string>{"m_ifs_extract_path", "m_ifs_res_save_path", "filelist"}));
    EXPECT_EQ(extract["m_ifs_extract_path"], folders->save);
    EXPECT_EQ(extract["m_ifs_res_save_path"], folders->save);
    EXPECT_EQ(extract["filelist"], Json::parse(R"([{"filepath":"apk:///data/app/kiv/base.apk?assets/first_source.png",
                                                     "filename":"first_source.ifs"}])"));
    EXPECT_EQ(c["full_diff"], Json::parse(R"({"m_ifs_save_path":"/data/kiv \"res\"\\x",
                                              "m_file_extract_path":"/data/kiv \"res\"\\x"})"));
    EXPECT_EQ(folders->asked, std::vector<std::string>{"source"});
}

TEST_F(BrivexServiceTest, TheProgramConfigurationMemberByMember) {
    DefineJavaHelper("/data/app/kiv/base.apk");
    // At this level only the error switch stays on. The resource test runs at Info, with both on,
    // and the next test at None, with both off.
    Halvane::ADebug::SetLevel(Halvane::ADebug::LogPriority::Error);
    Make(UpdateInitType::UpdateInitType_OnlyProgram, /*gray=*/true, /*firstExtract=*/false);
    ASSERT_TRUE(service->StartUpdateService());
    const Json c = Config();
    EXPECT_EQ(Keys(c), (std::vector<std::string>{"m_update_type", "log_debug", "log_error", "log_save_path",
                                                 "need_down_size", "drovel_path", "basic_version",
                                                 "basic_diffupdata"}));
    EXPECT_EQ(c["m_update_type"], 22);
    EXPECT_EQ(c["log_debug"], false);
    EXPECT_EQ(c["log_error"], true);
    // The resource version is missing from this list, which is why the folders must not have been
    // asked for it.
    EXPECT_EQ(Keys(c["basic_version"]),
              (std::vector<std::string>{"m_server_url_list", "halvane_service_id", "m_cur_app_version_str",
                                        "halvane_user_id", "halvane_world_id"}));
    EXPECT_EQ(c["basic_diffupdata"], Json::parse(R"({"m_diff_config_save_path":"/data/kiv/res/BrivexTemp",
        "m_diff_temp_path":"/data/kiv/res/BrivexTemp","m_nMaxDownloadSpeed":10240000,
        "m_apk_abspath":"/data/app/kiv/base.apk"})"));
    EXPECT_TRUE(folders->asked.empty()) << "the program phase does not ask for the resource version";
}

TEST_F(BrivexServiceTest, GrayAndFirstExtractSwitchTheirMembersAndNoHelperGivesEmptyPaths) {
    struct Case {
        UpdateInitType type;
        bool gray, firstExtract;
        int updateType;
    };
    const Case cases[] = {
        {UpdateInitType::UpdateInitType_OnlySource, true, false, 23},
        {UpdateInitType::UpdateInitType_OnlyProgram, false, true, 20},
    };
    Halvane::ADebug::SetLevel(Halvane::ADebug::LogPriority::None);
    for (const Case& c : cases) {
        // The fixture's factory would return the same service for the second case, so each case
        // has its own.
        BrivexFactory own;
        auto s = own.CreateBrivexMgr(transcript, folders);
        UpdateInitInfo init;
        init.updateInitType = c.type;
        init.grayUpdate = c.gray;
        s->InitUpdateMgr(init, c.firstExtract, StringInitType::English);
        ASSERT_TRUE(s->StartUpdateService());
        const Json cfg = Config();
        EXPECT_EQ(cfg["m_update_type"], c.updateType);
        EXPECT_EQ(cfg["log_debug"], false);
        EXPECT_EQ(cfg["log_error"], false);
        EXPECT_EQ(cfg.contains("first_extract"), c.firstExtract);
        if (c.firstExtract) {
            EXPECT_EQ(cfg["first_extract"]["filelist"][0]["filepath"], "");
        }
        if (c.type == UpdateInitType::UpdateInitType_OnlyProgram) {
            EXPECT_EQ(cfg["basic_diffupdata"]["m_apk_abspath"], "");
        }
        // Ends this phase before the next case starts another manager with its own configuration.
        s->StopUpdateService();
    }
}

TEST_F(BrivexServiceTest, AResourcePhaseFromNewVersionToSuccess) {
    // The scenario must be in place before the start, since the frames after it play its steps.
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewResources());
    Make(UpdateInitType::UpdateInitType_OnlySource);
    ASSERT_TRUE(service->StartUpdateService());
    ASSERT_TRUE(RunUntil("new version"));
    EXPECT_TRUE(Imp().WaitingForNewVersion());
    // Taken while the service waits for the game's answer. Three more frames must leave it
    // unchanged, because polling resumes only after Continue.
    const int polls = VersionManagerStandIn::PollCount();
    Frames(3, 0.25);
    EXPECT_EQ(VersionManagerStandIn::PollCount(), polls) << "no poll while the game decides";
    ASSERT_EQ(transcript->versions.size(), 1u);
    EXPECT_EQ(transcript->versions[0].versionStr, "1.0.2.7");
    EXPECT_EQ(transcript->versions[0].updateType, UpdateType::UpdateType_Source);
    EXPECT_FALSE(transcript->versions[0].isCurrentNewest);

    // Continue while a new version is pending answers the native manager with true; stopping at
    // the same point answers false.
    EXPECT_TRUE(service->Continue());
    EXPECT_EQ(VersionManagerStandIn::NextStageAnswers(), std::vector<bool>{true});
    std::uint32_t topSample = 0;
    std::uint32_t topSpeed = 0;
    // Steps by hand instead of using RunUntil, because the speeds have to be read after each frame
    // and are back at 0 by the end.
    for (int i = 0; i < 100 && !transcript->Has("success"); ++i) {
        Frame(0.25);
        topSample = std::max(topSample, Imp().Speed().GetCurrentSpeed());
        topSpeed = std::max(topSpeed, service->GetCurrentDownSpeed());
    }
    // Four polls a second, 256 KB each; the mean never runs above that, whatever the stage before.
    EXPECT_EQ(topSample, 1048576u);
    EXPECT_GT(topSpeed, 0u);
    EXPECT_LE(topSpeed, 1048576u);
    EXPECT_EQ(service->GetCurrentDownSpeed(), 0u) << "unpacking stopped the counter";
    // 3145728 bytes in steps of 262144 give twelve steps and, with the one at 0, thirteen resource
    // lines. The new source version must be told before the success.
    const std::vector<std::string> expected = {
        "progress 获取资源版本信息 0/0",
        "new version 1.0.2.7 size=3145728 newest=no type=1 user=[]",
        "progress 下载配置文件 [0.00KB/256.00KB] 0/262144 down",
        "progress 下载配置文件 [256.00KB/256.00KB] 262144/262144 down",
        "progress 下载资源 [0.00MB/3.00MB] 0/3145728 down",
        "progress 下载资源 [0.25MB/3.00MB] 262144/3145728 down",
        "progress 下载资源 [0.50MB/3.00MB] 524288/3145728 down",
        "progress 下载资源 [0.75MB/3.00MB] 786432/3145728 down",
        "progress 下载资源 [1.00MB/3.00MB] 1048576/3145728 down",
        "progress 下载资源 [1.25MB/3.00MB] 1310720/3145728 down",
        "progress 下载资源 [1.50MB/3.00MB] 1572864/3145728 down",
        "progress 下载资源 [1.75MB/3.00MB] 1835008/3145728 down",
        "progress 下载资源 [2.00MB/3.00MB] 2097152/3145728 down",
        "progress 下载资源 [2.25MB/3.00MB] 2359296/3145728 down",
        "progress 下载资源 [2.50MB/3.00MB] 2621440/3145728 down",
        "progress 下载资源 [2.75MB/3.00MB] 2883584/3145728 down",
        "progress 下载资源 [3.00MB/3.00MB] 3145728/3145728 down",
        "progress 解压资源 0/0",
        "source version 1.0.2.7",
        "success",
    };
    EXPECT_EQ(transcript->lines, expected);
    // Success releases the native manager and its callback without a call to StopUpdateService.
    EXPECT_FALSE(Imp().HasVersionMgr());
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0);
    EXPECT_EQ(VersionManagerStandIn::LiveCallbacks(), 0);
    EXPECT_EQ(log->Count(engine::LogType::Log, "update service: success"), 1);
}

TEST_F(BrivexServiceTest, ASecondDownloadStageCountsFromItsOwnStart) {
    constexpr std::uint64_t kBig = 3u << 20;
    constexpr std::uint64_t kSmall = 1u << 20;
    // Takes just the new-version step of the ready scenario and adds its own progress steps after
    // it.
    sdk::VersionScenario s = {VersionManagerStandIn::NewResources()[1]};
    // The bigger stage reports its full size four times, so the received count does not grow and
    // no bytes are there to be sampled.
    for (int i = 0; i < 4; ++i) s.push_back(VersionStep::Progress(94, kBig, kBig));
    s.push_back(VersionStep::Progress(95, 0, 0));
    // Nine steps from 0 to 1048576, each 131072 further. At four polls a second that is 524288
    // bytes a second, the kSmall / 2 expected below.
    for (std::uint64_t done = 0; done <= kSmall; done += kSmall / 8) s.push_back(VersionStep::Progress(91, kSmall, done));
    s.push_back(VersionStep::Success());
    VersionManagerStandIn::SetScenario(s);
    Make(UpdateInitType::UpdateInitType_OnlySource);
    ASSERT_TRUE(service->StartUpdateService());
    ASSERT_TRUE(RunUntil("new version"));
    service->Continue();
    std::uint32_t topSample = 0;
    for (int i = 0; i < 100 && !transcript->Has("success"); ++i) {
        Frame(0.25);
        topSample = std::max(topSample, Imp().Speed().GetCurrentSpeed());
    }
    // The smaller stage's sizes start again at 0: its samples are its own bytes, never a count
    // backwards from the bigger stage's total.
    EXPECT_EQ(topSample, kSmall / 2);
}

TEST_F(BrivexServiceTest, AnErrorShowsTheRetryBoxAndContinueStartsThePhaseAgain) {
    const std::uint32_t noSpace = VersionManagerStandIn::DownloadErrorCode(5, 28);
    // The scenarios are used in order, one for each start of a phase: the first breaks off with
    // the error, and the second runs through after the retry.
    VersionManagerStandIn::SetScenarios({VersionManagerStandIn::WithErrorAt(VersionManagerStandIn::NewResources(), 6, noSpace),
                                         VersionManagerStandIn::NewResources()});
    Make(UpdateInitType::UpdateInitType_OnlySource, false, false, StringInitType::English);
    ASSERT_TRUE(service->StartUpdateService());
    ASSERT_TRUE(RunUntil("new version"));
    service->Continue();
    ASSERT_TRUE(RunUntil("message"));
    EXPECT_EQ(transcript->lines.back(), "message Not Enough Storage Space. Please Make Room for the Update. box=2 "
                                        "error=yes code=" + std::to_string(noSpace));
    EXPECT_TRUE(Imp().WaitingForMessageBox());
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0) << "released before the box";
    // Remembered so that the frames below can show that no callback arrives before the game
    // answers the box.
    const std::size_t lines = transcript->lines.size();
    Frames(4, 0.25);
    EXPECT_EQ(transcript->lines.size(), lines) << "nothing while the box is up";

    // Here Continue answers the message box and starts the phase anew, so a second native manager
    // is created.
    service->Continue();
    EXPECT_EQ(sdk::NativeStandIns::Calls("CreateVersionManager").size(), 2u);
    // RunUntil("new version") would return at once, because the line from the first attempt is
    // still in the transcript. The number of versions tells the two apart.
    for (int i = 0; i < 100 && transcript->versions.size() < 2; ++i) Frame(0.25);
    ASSERT_EQ(transcript->versions.size(), 2u);
    service->Continue();
    ASSERT_TRUE(RunUntil("success"));
    EXPECT_EQ(transcript->lines[transcript->lines.size() - 2], "source version 1.0.2.7");
}

TEST_F(BrivexServiceTest, StopWhileWaitingForTheGameAbandonsTheVersionThenReleases) {
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewResources());
    Make(UpdateInitType::UpdateInitType_OnlySource);
    ASSERT_TRUE(service->StartUpdateService());
    ASSERT_TRUE(RunUntil("new version"));
    // Drops the calls made by the start and the polls, so the list below holds only what stopping
    // does.
    sdk::NativeStandIns::ClearCalls();
    EXPECT_TRUE(service->StopUpdateService());
    std::vector<std::string> order;
    for (const auto& c : sdk::NativeStandIns::Calls()) order.push_back(c.entry);
    // The pending version is refused before the manager is shut down and released, and the
    // callback goes last, after the manager that uses it.
    EXPECT_EQ(order, (std::vector<std::string>{"CancelUpdate", "SetNextStage", "UnitVersionMgr",
                                               "ReleaseVersionManager", "DestroyVersionInfoCallBack"}));
    EXPECT_EQ(VersionManagerStandIn::NextStageAnswers(), std::vector<bool>{false});
    EXPECT_FALSE(Imp().WaitingForNewVersion());
    const std::size_t lines = transcript->lines.size();
    Frames(4, 0.25);
    // With nothing pending after the stop, Continue must neither start a phase nor reach the game.
    service->Continue();
    EXPECT_EQ(transcript->lines.size(), lines);
    // Callbacks stay silent until the service starts again.
    Imp().OnProgress(Stage::VS_SourceDownload, 10, 5);
    EXPECT_EQ(transcript->lines.size(), lines);
}

TEST_F(BrivexServiceTest, TheFirstExtractActionMessageAndACustomOne) {
    // The two messages take different ways. The first is handled by the service, which clears its
    // first-extract flag and tells the game; the other text is kept and arrives as userDefineStr
    // of the next version notice.
    sdk::VersionScenario s = {VersionStep::Progress(10, 0, 0), VersionStep::ActionMsg(R"({"first_extract":"success"})"),
                              VersionStep::ActionMsg("notice=maintenance")};
    // The ready steps follow the messages, so the custom text is already known when the version is
    // announced.
    for (const auto& step : VersionManagerStandIn::Newest()) s.push_back(step);
    VersionManagerStandIn::SetScenario(s);
    Make(UpdateInitType::UpdateInitType_OnlySource, false, /*firstExtract=*/true);
    ASSERT_TRUE(service->StartUpdateService());
    ASSERT_TRUE(Config().contains("first_extract"));
    ASSERT_TRUE(RunUntil("new version"));
    EXPECT_FALSE(Imp().NeedFirstExtract());
    EXPECT_EQ(transcript->lines[0], "progress 释放资源 0/0");
    EXPECT_EQ(transcript->lines[1], "first extract done");
    EXPECT_EQ(transcript->versions.at(0).userDefineStr, "notice=maintenance");
    EXPECT_TRUE(transcript->versions.at(0).isCurrentNewest);
    service->Continue();
    ASSERT_TRUE(RunUntil("success"));
    EXPECT_EQ(transcript->lines[transcript->lines.size() - 2], "source version ") << "newest: no new version text";
}

TEST_F(BrivexServiceTest, ANormalRunGoesFromTheProgramStraightToTheResources) {
    // A normal run has two phases and uses one scenario for each: the program is already the
    // newest, then the resources have an update.
    VersionManagerStandIn::SetScenarios({VersionManagerStandIn::Newest(), VersionManagerStandIn::NewResources()});
    Make(UpdateInitType::UpdateInitType_Normal);
    ASSERT_TRUE(service->StartUpdateService());
    EXPECT_EQ(Config()["m_update_type"], 20);
    ASSERT_TRUE(RunUntil("new version"));
    EXPECT_EQ(transcript->versions[0].updateType, UpdateType::UpdateType_Program);
    service->Continue();
    // The version number is part of the prefix because "new version" alone already matches the
    // program's line.
    ASSERT_TRUE(RunUntil("new version 1.0.2.7"));
    EXPECT_FALSE(transcript->Has("success")) << "the program's success starts the resources instead";
    // The latest configuration now belongs to the second phase: type 21 after the program's 20.
    EXPECT_EQ(Config()["m_update_type"], 21);
    EXPECT_EQ(Imp().GetCurrentUpdteType(), UpdateType::UpdateType_Source);
}

TEST_F(BrivexServiceTest, AProgramUpdateTellsTheInstallPathOnce) {
    VersionManagerStandIn::SetScenario(VersionManagerStandIn::NewProgram());
    Make(UpdateInitType::UpdateInitType_OnlyProgram, false, false, StringInitType::English);
    ASSERT_TRUE(service->StartUpdateService());
    ASSERT_TRUE(RunUntil("new version"));
    EXPECT_EQ(transcript->lines.back(), "new version 1.2.3.0 size=4194304 newest=no type=2 user=[]");
    service->Continue();
    ASSERT_TRUE(RunUntil("install"));
    // Ten more frames give a repeated install notice the chance to appear. The install line must
    // also stay the last one, so no success line follows it.
    Frames(10, 0.25);
    int installs = 0;
    for (const auto& l : transcript->lines) installs += l.rfind("install", 0) == 0 ? 1 : 0;
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(transcript->Has("progress Downloading Configuration File [0.00KB/2.00KB]"));
    EXPECT_TRUE(transcript->Has("progress Downloading Files [2.00MB/4.00MB]"));
    EXPECT_TRUE(transcript->Has("progress Checking Files 0/0"));
    EXPECT_EQ(transcript->lines.back(), "install /sdcard/kiv/update.apk");
}

TEST_F(BrivexServiceTest, APhaseThatCannotStartLogsAnErrorAndStaysIdle) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no native manager", [] { VersionManagerStandIn::SetCreateFails(true); }},
        {"check refused", [] { VersionManagerStandIn::SetCheckResult(false); }},
        {"missing entry",
         [] {
             // Removing the entry is not enough on its own: addresses resolved earlier are kept,
             // so they must be forgotten for the lookup to run again and fail.
             sdk::NativeStandIns::Remove("halvane", "CheckAppUpdate");
             Halvane::NativeLibrary::ForgetResolvedEntries();
         }},
    };
    for (const Case& c : cases) {
        // Each case breaks a different part of the native side, and without the reset the breakage
        // of the case before would still be in force.
        ResetNative();
        log->Clear();
        c.arrange();
        BrivexFactory own;
        auto s = own.CreateBrivexMgr(transcript, folders);
        UpdateInitInfo init;
        init.updateInitType = UpdateInitType::UpdateInitType_OnlySource;
        s->InitUpdateMgr(init, false, StringInitType::Chinese);
        EXPECT_FALSE(s->StartUpdateService()) << c.what;
        EXPECT_EQ(log->Count(engine::LogType::Error, "the resource update cannot start"), 1) << c.what;
        // The service that failed to start is driven all the same: it must send no callback, poll
        // nothing and leave no manager alive.
        driver->service = s;
        Frames(3, 0.25);
        EXPECT_TRUE(transcript->lines.empty()) << c.what;
        EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0) << c.what;
        EXPECT_EQ(VersionManagerStandIn::PollCount(), 0) << c.what;
    }
    // The factory and the service pointer of the last case are gone with their scope, so the
    // driver's reference is dropped here, before TearDown resets the native state.
    driver->service.reset();
}

}  // namespace
