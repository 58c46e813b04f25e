// The SDK's start-up and core facade against the native stand-ins on a frame-stepped engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CloudTestSupport.h"
#include "core/CLogger.h"
#include "startup/NimbraConfig.h"

namespace {

using namespace Halvane;
using sdk::HalvaneStandIn;
using sdk::NativeStandIns;
using sdk::OstrelStandIn;
using Bytes = std::vector<std::uint8_t>;

using HalvaneTest = kivtest::CloudTest;

const std::string kKey = "0123456789abcdef0123456789abcdef";

TEST_F(HalvaneTest, InitializeSendsTheRecordAndPassesTheCodeThrough) {
    IHalvane& sdk = IHalvane::Instance();
    // A missing record is reported by an exception, not by a Result. FAIL() returns from the test,
    // so the checks below run only after the expected throw.
    try {
        sdk.Initialize(nullptr);
        FAIL() << "no error for a missing record";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "DrovelInfo could not be null!!");
    }
    // The null check comes before any effect: no record is stored and the native entry is not
    // reached.
    EXPECT_EQ(HalvaneCommon::initializeInfo, nullptr);
    EXPECT_TRUE(NativeStandIns::Calls("halvane_init").empty());

    // The native code 14 comes back as ErrorCode::InvalidGameId, so the two numberings have to
    // stay in step.
    HalvaneStandIn::SetInitResult(14);
    auto info = std::make_shared<InitializeInfo>(900001, kKey);
    const Result r = sdk.Initialize(info);
    EXPECT_EQ(r.ErrorCode, ErrorCode::InvalidGameId);
    // The record is kept even though the native side refused it, and it is the same shared object,
    // not a copy.
    EXPECT_EQ(HalvaneCommon::initializeInfo, info);
    // Integers travel with the most significant byte first: 900001 is 0x0DBBA1, seen as 0x0D,
    // 0xBB, 0xA1 after its leading zeros. The four bytes 0, 0, 0, 32 give the key's length, and
    // its 32 characters follow without a terminator.
    Bytes expected{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0xBB, 0xA1, 0, 0, 0, 32};
    expected.insert(expected.end(), kKey.begin(), kKey.end());
    EXPECT_EQ(HalvaneStandIn::LastInitBytes(), expected);
    ASSERT_EQ(NativeStandIns::Calls("halvane_init").size(), 1u);
    // The key is masked by eight asterisks although it has 32 characters, so the text does not
    // give away its length either.
    EXPECT_EQ(NativeStandIns::Calls("halvane_init")[0].detail, "PluginName=\"\" GameId=900001 GameKey=********");

    // Called again: the new record goes to the native side again.
    HalvaneStandIn::SetInitResult(0);
    EXPECT_TRUE(sdk.Initialize(std::make_shared<InitializeInfo>(2, kKey)).IsSuccess());
    EXPECT_EQ(NativeStandIns::Calls("halvane_init").size(), 2u);
}

TEST_F(HalvaneTest, ARecordThatCannotBeEncodedGivesInnerErrorWithoutANativeCall) {
    struct Broken : InitializeInfo {
        // The writer has no encoding for a vector of doubles, so this override makes encoding fail
        // inside Initialize.
        void WriteTo(DrovelBufferWriter& w) const override { w.Write(std::vector<double>{1.0}); }
    };
    const Result r = IHalvane::Instance().Initialize(std::make_shared<Broken>());
    // The encoding failure is turned into a Result here; the caller sees no exception, unlike with
    // a null record.
    EXPECT_EQ(r, Result::InnerError);
    EXPECT_TRUE(NativeStandIns::Calls("halvane_init").empty());
}

TEST_F(HalvaneTest, SetLoggerMapsTheLevelAndHandsLinesOn) {
    struct Case {
        LogPriority given;
        ADebug::LogPriority level;
    };
    // ADebug knows fewer levels than LogPriority: Debug, Info, Warning and an unknown value such
    // as 77 all fall back to Info, while Event, Error and None keep their own.
    for (const Case c : {Case{LogPriority::Debug, ADebug::LogPriority::Info}, Case{LogPriority::Info, ADebug::LogPriority::Info},
                         Case{LogPriority::Warning, ADebug::LogPriority::Info}, Case{LogPriority::Event, ADebug::LogPriority::Event},
                         Case{LogPriority::Error, ADebug::LogPriority::Error}, Case{LogPriority::None, ADebug::LogPriority::None},
                         Case{static_cast<LogPriority>(77), ADebug::LogPriority::Info}}) {
        IHalvane::Instance().SetLogger(c.given, nullptr);
        EXPECT_EQ(ADebug::Level(), c.level) << static_cast<int>(c.given);
        // The native side gets the number as given, before the mapping, so 77 arrives there as 77
        // even though ADebug runs at Info.
        EXPECT_EQ(HalvaneStandIn::LoggerPriority(), static_cast<std::int32_t>(c.given));
    }
    HalvaneStandIn::EmitLog(1, "nobody listens");  // no handler: nothing

    std::vector<std::pair<LogPriority, std::string>> lines;
    // The new handler replaces the null one. The text arrives as a string_view, so it is copied
    // into a std::string to outlive the call.
    IHalvane::Instance().SetLogger(LogPriority::Event,
                                   [&](LogPriority p, std::string_view text) { lines.emplace_back(p, std::string(text)); });
    // Native priority 4 is handed to the handler as LogPriority::Error. The Event level set above
    // does not hold it back.
    HalvaneStandIn::EmitLog(4, "native says");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, LogPriority::Error);
    EXPECT_EQ(lines[0].second, "native says");

    // ADebug writes by its level.
    log->Clear();
    // The level is still Event from the SetLogger call above, so the info line is dropped while
    // the event and error lines pass.
    ADebug::Log("info line");
    ADebug::LogEvent("event line");
    ADebug::LogError("error line");
    EXPECT_EQ(log->Count(engine::LogType::Log, "info line"), 0);
    EXPECT_EQ(log->Count(engine::LogType::Log, "event line"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "error line"), 1);
    // The info line left no entry, so the first one after Clear() is the event line.
    const std::string line = log->Entries()[0].message;
    // "[yyyy-MM-dd HH:mm:ss:fff] "
    ASSERT_GE(line.size(), 26u);
    // The bracket is at 0, the date at 1 to 10, the time at 12 to 19, the colon before the
    // milliseconds at 20 and the closing bracket at 24. With the space after it the prefix is 26
    // characters long.
    EXPECT_EQ(line[0], '[');
    EXPECT_EQ(line[24], ']');
    EXPECT_EQ(line[20], ':');
}

TEST_F(HalvaneTest, FacadeOperations) {
    IHalvane& sdk = IHalvane::Instance();
    // This has to run before Initialize in this test, since the stored record is what lets a
    // connector be made.
    try {
        sdk.CreateConnector(static_cast<ConnectorType>(0), false, true, true);
        FAIL() << "a connector before Initialize";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "IHalvane.Instance.Initialize must be called first!");
    }
    sdk.Initialize(std::make_shared<InitializeInfo>(1, kKey));
    EXPECT_NO_THROW(sdk.CreateConnector(static_cast<ConnectorType>(0), false, true, true));

    EXPECT_TRUE(sdk.SwitchPlugin(PluginName::StoreA));
    EXPECT_TRUE(sdk.SwitchPlugin(PluginName::Default));
    EXPECT_FALSE(sdk.SwitchPlugin("Bogus"));
    EXPECT_NE(sdk.GetConnectorFactory(), nullptr);

    // A null user is ignored: of the two SetUserInfo calls just the second shows up in the native
    // call list.
    sdk.SetUserInfo(nullptr);
    UserInfo user(3, "player-1");
    sdk.SetUserInfo(&user);
    ASSERT_EQ(NativeStandIns::Calls("halvane_setUserInfo").size(), 1u);
    EXPECT_EQ(NativeStandIns::Calls("halvane_setUserInfo")[0].detail, "ChannelID=3 OpenID=\"player-1\"");

    HalvaneStandIn::SetResourceId("icon", "drawable", 77);
    EXPECT_EQ(AndroidResourceTools::GetResourceID("icon", AndroidResourceType::Drawable), 77);
    // An unknown pair gives 0. The call count below stays at one for both lookups, so this one is
    // answered without a recorded native call.
    EXPECT_EQ(AndroidResourceTools::GetResourceID("icon", "raw"), 0);
    EXPECT_EQ(NativeStandIns::Calls("halvane_utils_get_res_id").size(), 1u);

    // The sequence advances by two on each call, here from 3 to 5, so the values stay odd.
    EXPECT_EQ(HalvaneCommon::MsgSeq(), 3u);
    EXPECT_EQ(HalvaneCommon::MsgSeq(), 5u);
    EXPECT_EQ(Qw::GetType("Halvane.Qw"), &Qw::StaticType());
}

TEST_F(HalvaneTest, NetworkStateAndItsNotice) {
    IHalvane::Instance();
    const auto& qw = Qw::Instance();
    EXPECT_EQ(qw->ObjectId(), 0u);
    EXPECT_EQ(qw->GetNetworkState(), NetworkState::ReachableViaWiFi);
    std::vector<NetworkState> seen;
    std::vector<NetworkState> serviceSeen;
    const auto id = qw->AddNetworkChangedHandler([&](NetworkState s) { seen.push_back(s); });
    // The service and the Qw object keep separate handler lists with separate ids, so each id must
    // be given back to the object that issued it.
    const auto serviceId =
        NetworkService::Instance().AddNetworkChangedHandler([&](NetworkState s) { serviceSeen.push_back(s); });
    OstrelStandIn::SetNetworkState(1);
    EXPECT_TRUE(seen.empty());  // the notice waits for the frame pump
    Frame();
    EXPECT_EQ(seen, std::vector<NetworkState>{NetworkState::ReachableViaWWAN});
    EXPECT_EQ(serviceSeen, seen);
    // Polling agrees with the notice: both report the new state after the pump.
    EXPECT_EQ(qw->GetNetworkState(), NetworkState::ReachableViaWWAN);
    EXPECT_EQ(NetworkService::Instance().GetNetworkState(), NetworkState::ReachableViaWWAN);
    qw->RemoveNetworkChangedHandler(id);
    NetworkService::Instance().RemoveNetworkChangedHandler(serviceId);
    // The state changes once more and a frame is pumped, so a handler that was still registered
    // would add a second entry.
    OstrelStandIn::SetNetworkState(0);
    Frame();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(serviceSeen.size(), 1u);
}

TEST_F(HalvaneTest, ResultTextAndEquality) {
    // The reason is appended straight after the second extra code, with no separator, hence
    // "2why".
    EXPECT_EQ(Result(ErrorCode::Timeout, 1, 2, "why").ToString(), "Timeout, 1, 2why");
    EXPECT_EQ(Result().ToString(), "Success, 0, 0");
    EXPECT_EQ(Result(ErrorCode::LoginFailed, 4, "no").ToString(), "LoginFailed, 4, 0no");
    // A code without a name is printed as its number.
    EXPECT_EQ(Result(static_cast<ErrorCode>(12345)).ToString(), "12345, 0, 0");
    // Equality looks at the error code alone, so the reason "a" makes no difference.
    EXPECT_EQ(Result(ErrorCode::Timeout, "a"), Result::Timeout);
    EXPECT_EQ(Result(ErrorCode::Timeout, "a"), ErrorCode::Timeout);
    EXPECT_FALSE(Result::Timeout == Result::Success);
    EXPECT_TRUE(Result::Success.IsSuccess());
    EXPECT_FALSE(Result::Others.IsSuccess());
    EXPECT_EQ(Result::Others.ErrorCode, ErrorCode::Others);
    EXPECT_EQ(Result::LeafNotFound.ErrorCode, ErrorCode::LeafNotFound);
}

TEST_F(HalvaneTest, AnEntryThatCannotBeFoundFailsItsCall) {
    IHalvane& sdk = IHalvane::Instance();
    EXPECT_TRUE(sdk.SwitchPlugin(PluginName::Custom));  // found and kept
    NativeStandIns::Remove("halvane", "halvane_switchplugin");
    EXPECT_TRUE(sdk.SwitchPlugin(PluginName::Custom));
    // Dropping the resolved entries forces a new lookup, which now fails. Without it the call
    // above shows that the old entry goes on answering.
    NativeLibrary::ForgetResolvedEntries();
    try {
        sdk.SwitchPlugin(PluginName::Custom);
        FAIL() << "the removed entry answered";
    } catch (const NativeEntryNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("\"halvane_switchplugin\" of library \"halvane\""), std::string::npos)
            << e.what();
    }
    // The frame pump's entry missing: the update fails with a log line, the frame goes on.
    NativeStandIns::Remove("ostrel", "ostrel_target_vantor_update");
    NativeLibrary::ForgetResolvedEntries();
    Frame();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ostrel_target_vantor_update"), std::string::npos) << errors[0];
}

// Reads in binary mode so that the search sees the bytes as they are on disk. An empty file gives
// an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(HalvaneTest, TheGameKeyAppearsInNoLogAndNoCallLine) {
    engine::Application::persistentDataPath();
    // Logger state left by an earlier test is dropped before Init sets it up afresh.
    Framework::CLogger::ResetForTesting();
    Framework::CLogger::Init();
    auto config = Framework::NimbraConfigMgr::ConfigFor("develop", Framework::EGameConfigUrlType::Dev);
    ASSERT_NE(config, nullptr);
    const std::string key = config->GameKey();
    auto info = std::make_shared<InitializeInfo>(config->GameId(), key);
    // Native log lines are routed into the file logger, so that path is searched for the key as
    // well.
    IHalvane::Instance().SetLogger(LogPriority::Debug, [](LogPriority, std::string_view text) {
        Framework::CLogger::Log(text);
    });
    IHalvane::Instance().Initialize(info);
    Framework::CLogger::Log(info->ToString());
    Framework::CLogger::LogError(info->ToString());
    HalvaneStandIn::EmitLog(1, "started");
    ADebug::Log(info->ToString());
    Frame();
    // The player is shut down and the logger reset before the directory is walked, so the files
    // are read after logging has ended.
    player->Shutdown();
    Framework::CLogger::ResetForTesting();

    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.str())) {
        if (!e.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(ReadAll(e.path()).find(key), std::string::npos) << e.path();
    }
    // Without this check an empty directory would let the loop above pass without having searched
    // anything.
    EXPECT_GT(files, 0);
    for (const auto& c : NativeStandIns::Calls()) EXPECT_EQ(c.detail.find(key), std::string::npos) << c.entry;
    for (const auto& e : log->Entries()) EXPECT_EQ(e.message.find(key), std::string::npos) << e.message;
    EXPECT_EQ(NativeStandIns::Calls("halvane_init").size(), 1u);
}

}  // namespace
