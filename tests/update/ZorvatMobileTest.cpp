// The layer to the native update version manager against the "halvane" stand-in: error decoding,
// the new-version record, creating and deleting a manager, the handle table and the configuration
// bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cloud/NativeLibrary.h"
#include "sdk/NativeStandIns.h"
#include "sdk/VersionManagerStandIn.h"
#include "update/ZorvatMobileErrorCodeCheck.h"
#include "update/ZorvatMobileVersion.h"

namespace {

using namespace ZorvatMobile;
using sdk::VersionManagerStandIn;
using sdk::VersionStep;

std::uint32_t Code(std::uint32_t inside, std::uint32_t first, std::uint32_t second, std::uint32_t real) {
    return VersionManagerStandIn::ErrorCode(inside, first, second, real);
}

// The modules alone do not decide the result. Code(3, 2, 6, 1) gives type 7, while the same
// modules under inside type 0 or 5 give the general type 5.
TEST(ZorvatErrorCodeCheck, DecodesEveryRowOfTheTable) {
    struct Case {
        const char* what;
        std::uint32_t code;
        std::int32_t errorType;
        std::int32_t errorCode;
    };
    // The expected value is masked out of the packed code because a time-out keeps its download
    // type bits: type 1 over code 7 reads 0x10007 in the low 20 bits. The network row keeps just
    // the low 16 bits, 404.
    const std::uint32_t timeout = VersionManagerStandIn::DownloadErrorCode(1, 7);
    // Several neighbouring rows sit on either side of a special value: download code 28 gives type
    // 3 but 29 gives type 4, and program update 4006 gives type 8 but 4007 gives type 5.
    const Case cases[] = {
        {"download time-out keeps the 20-bit code", timeout, 2, static_cast<std::int32_t>(timeout & 0xFFFFF)},
        {"download no space 28", VersionManagerStandIn::DownloadErrorCode(5, 28), 3, 28},
        {"download no space 39", VersionManagerStandIn::DownloadErrorCode(5, 39), 3, 39},
        {"download no space 112", VersionManagerStandIn::DownloadErrorCode(5, 112), 3, 112},
        {"download type 5, other code", VersionManagerStandIn::DownloadErrorCode(5, 29), 4, 29},
        {"download network keeps the 16-bit code", VersionManagerStandIn::DownloadErrorCode(2, 404), 1, 404},
        {"download other type", VersionManagerStandIn::DownloadErrorCode(3, 9), 5, 9},
        {"system error no space", Code(2, 0, 0, 112), 3, 112},
        {"system error other", Code(2, 0, 0, 113), 4, 113},
        {"archive error no space", Code(4, 0, 0, 28), 3, 28},
        {"archive error other", Code(4, 0, 0, 5), 4, 5},
        {"module error, data module", Code(3, 1, 2, 15), 5, 15},
        {"module error, version manager", Code(3, 2, 1, 15), 5, 15},
        {"version action 15", Code(3, 2, 2, 15), 6, 15},
        {"version action 22", Code(3, 2, 2, 22), 6, 22},
        {"version action other", Code(3, 2, 2, 18), 1, 18},
        {"program update 4", Code(3, 2, 5, 4), 4, 4},
        {"program update 4006", Code(3, 2, 5, 4006), 8, 4006},
        {"program update other", Code(3, 2, 5, 4007), 5, 4007},
        {"full-diff resource update", Code(3, 2, 6, 1), 7, 1},
        {"other version module", Code(3, 2, 9, 1), 5, 1},
        {"inside type 0", Code(0, 2, 6, 1), 5, 1},
        {"inside type 5", Code(5, 2, 6, 1), 5, 1},
        {"inside type 7", Code(7, 2, 2, 15), 5, 15},
    };
    for (const Case& c : cases) {
        // The checker keeps the fields of its last check for its getters, so a new one per row
        // stops an earlier row from affecting a later one.
        ZorvatMobileErrorCodeCheck check;
        const ErrorCodeInfo info = check.CheckZorvatErrorCode(c.code);
        // The check succeeds even for inside types without a meaning of their own, such as 0 and
        // 7; these end as type 5 instead of a failed check.
        EXPECT_TRUE(info.m_bCheckOk) << c.what;
        EXPECT_EQ(info.m_nErrorType, c.errorType) << c.what;
        EXPECT_EQ(info.m_nErrorCode, c.errorCode) << c.what;
        // The raw code is kept bit for bit in a signed field, so a second module of 8 or more
        // makes it negative. The cast puts the expected value into the same form.
        EXPECT_EQ(info.m_nLastCheckError, static_cast<std::int32_t>(c.code)) << c.what;
    }
}

TEST(ZorvatErrorCodeCheck, SplitsTheCodeIntoItsFields) {
    ZorvatMobileErrorCodeCheck check;
    // The real code fills all 20 of its bits, so a mask that is too narrow loses a digit and one
    // that is too wide picks up module bits.
    const std::uint32_t code = Code(3, 2, 5, 0xABCDE);
    const ErrorCodeInfo info = check.CheckZorvatErrorCode(code);
    EXPECT_EQ(info.m_nInsideErrorType, 3);
    EXPECT_EQ(info.m_nFirstModule, 2);
    EXPECT_EQ(info.m_nSecondModule, 5);
    // The getters take no code; they answer from what the preceding check stored in this object.
    EXPECT_EQ(check.GetRealErrorCode(), 0xABCDE);
    EXPECT_EQ(check.GetErrorCodeType(), 3);
    EXPECT_EQ(check.GetFirstModuleType(), 2);
    EXPECT_EQ(check.GetSecondModuleType(), 5);
    // The static readers split the same low 20 bits again: 0xABCDE is download type 0xA in the
    // upper four bits and code 0xBCDE in the lower sixteen.
    EXPECT_EQ(ZorvatMobileErrorCodeCheck::GetDownloadErrorType(code), 0xA);
    EXPECT_EQ(ZorvatMobileErrorCodeCheck::GetReadDownloadErrorCode(code), 0xBCDE);
    // The top bits decode as the second module's high bit, never as a sign.
    EXPECT_EQ(check.CheckZorvatErrorCode(0xFFFFFFFFu).m_nSecondModule, 15);
}

TEST(ZorvatVersionInfo, ReadsTheNativeRecordByItsByteOffsets) {
    // The record as the native side lays it out: little-endian fields at fixed offsets, padding
    // filled with junk that must not leak into any field.
    std::uint8_t bytes[24];
    // Bytes 3 and 12 to 15 keep this junk, as they are the gaps before the 16-bit parts and the
    // 64-bit size.
    std::memset(bytes, 0xEE, sizeof bytes);
    bytes[0] = 1;
    bytes[1] = 0;
    bytes[2] = 1;
    const std::uint16_t parts[] = {3, 14, 159, 2653};
    // The four parts lie back to back from offset 4, so the last one, 2653, lands at offset 10.
    for (int i = 0; i < 4; ++i) std::memcpy(bytes + 4 + 2 * i, &parts[i], 2);
    // The size needs more than 32 bits; a field cut to 32 bits would read 0x23456789.
    const std::uint64_t size = 0x1'2345'6789ull;
    std::memcpy(bytes + 16, &size, 8);

    VERSIONINFO info;
    // Equal sizes keep the copy below inside both objects and make a changed layout fail at build
    // time.
    static_assert(sizeof info == sizeof bytes);
    std::memcpy(&info, bytes, sizeof bytes);
    EXPECT_EQ(info.isAppUpdating, 1);
    EXPECT_EQ(info.isNeedUpdating, 0);
    EXPECT_EQ(info.isForcedUpdating, 1);
    EXPECT_EQ(info.newAppVersion.programmeVersion.MajorVersion_Number, 3);
    EXPECT_EQ(info.newAppVersion.programmeVersion.MinorVersion_Number, 14);
    EXPECT_EQ(info.newAppVersion.programmeVersion.Revision_Number, 159);
    EXPECT_EQ(info.newAppVersion.dataVersion.DataVersion, 2653);
    EXPECT_EQ(info.needDownloadSize, size);
}

// Records every native callback that reaches the game side.
class Recorder : public ZorvatMobileVersionCallBackInterface {
public:
    // One text per callback in order of arrival, so a test can compare the whole sequence at once.
    std::vector<std::string> calls;
    // Held as a copy, so it can be read after the callback has returned.
    VERSIONINFO lastInfo{};
    std::uint8_t OnGetNewVersionInfo(const VERSIONINFO& info) override {
        lastInfo = info;
        calls.push_back("version");
        return 1;
    }
    void OnProgress(VERSIONSTAGE stage, std::uint64_t total, std::uint64_t now) override {
        // The arguments arrive as total then now but are written the other way round: total 2048
        // and now 1024 give "1024/2048".
        calls.push_back("progress " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(now) + "/" +
                        std::to_string(total));
    }
    void OnError(VERSIONSTAGE stage, std::uint32_t code) override {
        calls.push_back("error " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(code));
    }
    void OnSuccess() override { calls.push_back("success"); }
    void SaveConfig(std::uint32_t, const void*) override { calls.push_back("save"); }
    std::uint8_t OnNoticeInstallApk(const std::string& path) override {
        // The brackets make an empty path visible in the list as "install []".
        calls.push_back("install [" + path + "]");
        return 1;
    }
    std::uint8_t OnActionMsg(const std::string& msg) override {
        calls.push_back("action [" + msg + "]");
        return 1;
    }
};

const std::string kConfig = R"({"m_update_type":21,"basic_version":{"m_server_url_list":["http://127.0.0.1/"]}})";

class ZorvatMobileVersionTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        sdk::NativeStandIns::Reset();
        Halvane::NativeLibrary::SetLibraryFolder("");
    }
    static int Count(const std::string& entry) { return static_cast<int>(sdk::NativeStandIns::Calls(entry).size()); }

    // Shared ownership lets a test drop the recorder while the manager lives. The fixture is built
    // anew for each test, so the list starts empty.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ZorvatMobileVersionTest, ASecondCreateHandsOutTheFirstManagerWithoutInitialisingAgain) {
    ZorvatMobileVersion version;
    auto first = version.CreateVersionMgr(recorder, kConfig);
    ASSERT_NE(first, nullptr);
    auto second = version.CreateVersionMgr(recorder, R"({"other":1})");
    EXPECT_EQ(first, second);
    EXPECT_EQ(Count("CreateVersionManager"), 1);
    EXPECT_EQ(Count("InitVersionMgr"), 1);
    EXPECT_EQ(VersionManagerStandIn::LastConfig(), kConfig);
    EXPECT_EQ(version.GetLastErr(), 0u);

    version.DeleteVersionMgr();
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0);
    EXPECT_EQ(VersionManagerStandIn::LiveCallbacks(), 0);
    std::vector<std::string> order;
    for (const auto& c : sdk::NativeStandIns::Calls()) order.push_back(c.entry);
    // The callback object exists before InitVersionMgr and goes after ReleaseVersionManager, so
    // the native manager does not outlive it. Keep this order when changing the clean-up.
    const std::vector<std::string> expected = {"CreateVersionManager", "CreateVersionInfoCallBack", "InitVersionMgr",
                                               "UnitVersionMgr", "ReleaseVersionManager",
                                               "DestroyVersionInfoCallBack"};
    EXPECT_EQ(order, expected);
    // The manager handed out before reads as missing now.
    EXPECT_FALSE(first->MgrPoll());
    EXPECT_EQ(first->MgrGetVersionMgrLastError(), 1u);
}

TEST_F(ZorvatMobileVersionTest, NoNativeManagerGivesNullAndLastErrorOne) {
    VersionManagerStandIn::SetCreateFails(true);
    ZorvatMobileVersion version;
    EXPECT_EQ(version.CreateVersionMgr(recorder, kConfig), nullptr);
    // This is the same value a manager without a native handle reports as its own last error, as
    // checked below.
    EXPECT_EQ(version.GetLastErr(), 1u);
    EXPECT_EQ(Count("InitVersionMgr"), 0);
    EXPECT_EQ(VersionManagerStandIn::LiveCallbacks(), 0);

    // Every operation of a manager without a native handle answers false, 0 or 1.
    VersionMgr none;
    EXPECT_FALSE(none.HasNativeManager());
    EXPECT_FALSE(none.MgrUnitVersionManager());
    EXPECT_FALSE(none.MgrSetNextStage(true));
    EXPECT_FALSE(none.MgrCheckAppUpdate());
    EXPECT_FALSE(none.MgrCancelUpdate());
    EXPECT_EQ(none.MgrGetCurDataVersion(), 0);
    EXPECT_EQ(none.MgrGetVersionMgrLastError(), 1u);
    EXPECT_EQ(none.MgrGetMemorySize(), 0u);
    EXPECT_EQ(none.MgrGetActionDownloadSpeed(), 0u);
    EXPECT_FALSE(none.MgrPoll());
    EXPECT_FALSE(none.InstallApk("/sdcard/x.apk"));
    // The false answer alone could also come from the native side; the empty log shows that the
    // call stopped before it.
    EXPECT_TRUE(sdk::NativeStandIns::Calls("SetNextStage").empty());
}

TEST_F(ZorvatMobileVersionTest, ARefusedConfigurationKeepsTheManagersErrorAndFreesIt) {
    for (const std::string& config : {std::string("not json"), std::string(R"({"m_update_type":24,"basic_version":{"m_server_url_list":[]}})"),
                                     std::string(R"({"m_update_type":20,"basic_version":{}})")}) {
        // The manager created at the end of a pass must go when this object does, because the next
        // pass expects no live managers.
        ZorvatMobileVersion version;
        EXPECT_EQ(version.CreateVersionMgr(recorder, config), nullptr) << config;
        // The refusing manager is already freed here, so its error code has to be fetched before
        // the release and kept.
        EXPECT_EQ(version.GetLastErr(), VersionManagerStandIn::ConfigRefusedCode()) << config;
        EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0) << config;
        EXPECT_EQ(VersionManagerStandIn::LiveCallbacks(), 0) << config;
        // The next try starts afresh.
        EXPECT_NE(version.CreateVersionMgr(recorder, kConfig), nullptr) << config;
    }
}

TEST_F(ZorvatMobileVersionTest, TheConfigurationCrossesAsAsciiWithQuestionMarks) {
    EXPECT_EQ(ZorvatMobileVersion::ToAscii("plain/path"), "plain/path");
    EXPECT_EQ(ZorvatMobileVersion::ToAscii("资源/é"), "?" "?/?");
    // A character outside the basic plane is two UTF-16 units, so two marks.
    EXPECT_EQ(ZorvatMobileVersion::ToAscii("a\xF0\x9F\x98\x80z"), "a??z");

    ZorvatMobileVersion version;
    const std::string config =
        R"({"m_update_type":20,"log_save_path":"/数据","basic_version":{"m_server_url_list":["u"]}})";
    ASSERT_NE(version.CreateVersionMgr(recorder, config), nullptr);
    const std::string sent = *VersionManagerStandIn::LastConfig();
    EXPECT_NE(sent.find(R"("log_save_path":"/??")"), std::string::npos) << sent;
    EXPECT_EQ(sdk::NativeStandIns::Calls("InitVersionMgr").front().detail,
              "size=" + std::to_string(sent.size()) + " accepted=1");
}

TEST_F(ZorvatMobileVersionTest, CallbacksArriveInsideThePollWithTheRecordAndTextsDecoded) {
    VersionStep info = VersionManagerStandIn::NewProgram()[1];
    VersionStep nullPath = VersionStep::NoticeInstall("ignored");
    // A null native text must arrive as an empty string, hence "install []" and not "ignored" in
    // the expected list.
    nullPath.nullText = true;
    VersionManagerStandIn::SetScenario({VersionStep::Progress(71, 2048, 1024), info,
                                        VersionStep::ActionMsg("custom"), nullPath, VersionStep::Error(94, 77)});
    ZorvatMobileVersion version;
    auto mgr = version.CreateVersionMgr(recorder, kConfig);
    ASSERT_NE(mgr, nullptr);
    EXPECT_TRUE(mgr->MgrPoll());
    EXPECT_TRUE(recorder->calls.empty()) << "nothing before the check started";
    ASSERT_TRUE(mgr->MgrCheckAppUpdate());
    // These polls deliver the progress and then the version record. The third brings nothing until
    // MgrSetNextStage lets the scenario go on.
    mgr->MgrPoll();
    mgr->MgrPoll();
    mgr->MgrPoll();  // waits for the next stage
    EXPECT_EQ(recorder->calls.size(), 2u);
    EXPECT_TRUE(mgr->MgrSetNextStage(true));
    // Three steps are left for four polls, so the exact list also shows that a poll past the end
    // adds no callback.
    for (int i = 0; i < 4; ++i) mgr->MgrPoll();
    const std::vector<std::string> expected = {"progress 71 1024/2048", "version", "action [custom]", "install []",
                                               "error 94 77"};
    EXPECT_EQ(recorder->calls, expected);
    EXPECT_EQ(recorder->lastInfo.isNeedUpdating, 1);
    EXPECT_EQ(recorder->lastInfo.newAppVersion.programmeVersion.MinorVersion_Number, 2);
    EXPECT_EQ(recorder->lastInfo.newAppVersion.programmeVersion.Revision_Number, 3);
    EXPECT_EQ(recorder->lastInfo.needDownloadSize, 4u << 20);
    EXPECT_EQ(mgr->MgrGetVersionMgrLastError(), 77u);
}

TEST_F(ZorvatMobileVersionTest, ACallbackAfterItsImplementationWentAwayIsDropped) {
    VersionManagerStandIn::SetScenario({VersionStep::Progress(91, 10, 1), VersionStep::Progress(91, 10, 2)});
    ZorvatMobileVersion version;
    auto mgr = version.CreateVersionMgr(recorder, kConfig);
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(mgr->MgrCheckAppUpdate());
    mgr->MgrPoll();
    std::weak_ptr<Recorder> watch = recorder;
    recorder.reset();
    // Expiry shows that the manager holds no owning reference; whoever creates it must keep the
    // callback object alive to go on receiving calls.
    EXPECT_TRUE(watch.expired());
    mgr->MgrPoll();  // the user-data value finds nothing: no call, no crash
    EXPECT_EQ(ZorvatMobileVersionCallBack::Lookup(reinterpret_cast<void*>(std::uintptr_t{0})), nullptr);
}

TEST_F(ZorvatMobileVersionTest, AMissingEntryFailsTheCallAndLeavesNothingBehind) {
    sdk::NativeStandIns::Remove("halvane", "InitVersionMgr");
    // An address found by an earlier test would otherwise still be used, and the removed entry
    // would not be missed.
    Halvane::NativeLibrary::ForgetResolvedEntries();
    ZorvatMobileVersion version;
    EXPECT_THROW(version.CreateVersionMgr(recorder, kConfig), Halvane::NativeEntryNotFound);
    // The native manager and its callback are created before InitVersionMgr is reached, so both
    // must be freed while the exception leaves CreateVersionMgr.
    EXPECT_EQ(VersionManagerStandIn::LiveManagers(), 0);
    EXPECT_EQ(VersionManagerStandIn::LiveCallbacks(), 0);
}

}  // namespace
