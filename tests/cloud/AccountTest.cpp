// The account service, the login plug-ins and the simple account services against the "halvane"
// stand-in on a frame-stepped engine.
#include <gtest/gtest.h>

#include "CloudTestSupport.h"
#include "SessionTranscript.h"
#include "cloud/Account.h"
#include "sdk/CloudServiceStandIns.h"
#include "sdk/StandInWire.h"

namespace {

using namespace Halvane;
using sdk::AccountStandIn;
using sdk::NativeStandIns;
using Bytes = std::vector<std::uint8_t>;

// A plug-in whose name is chosen by the test. The default name is empty, which PluginManager::Add
// refuses.
class NamedPlugin : public PluginBase {
    KIV_TYPE(NamedPlugin, PluginBase, "KivTest.Cloud.NamedPlugin")

    explicit NamedPlugin(std::string name = {}) : name_(std::move(name)) {}
    bool Install() override { return true; }
    std::string GetPluginName() const override { return name_; }
    // Answers initialisation with a record of its own.
    std::shared_ptr<DrovelBufferBase> CreateResponseInfo(std::int32_t action) override {
        // Only the initialisation action gets a record to decode the answer into; for other
        // actions the plug-in offers none.
        return action == ServiceAction::AccountInitialize ? std::make_shared<Result>() : nullptr;
    }

private:
    std::string name_;
};

class AccountTest : public kivtest::CloudTest {
protected:
    // The plug-in name given here decides what GetCurrentPlugin returns afterwards. Calling it
    // again within a test switches to another plug-in.
    void StartSdk(const std::string& plugin) {
        auto info = std::make_shared<InitializeInfo>(900001, "key");
        info->PluginName = plugin;
        IHalvane::Instance().Initialize(info);
    }
    // The value is the same for every token, since these tests tell tokens apart by type and
    // expiry alone.
    static std::shared_ptr<Token> MakeToken(TokenType type, std::int64_t expire) {
        auto t = std::make_shared<Token>();
        t->Type = type;
        t->Value = "v";
        t->Expire = expire;
        return t;
    }
};

TEST_F(AccountTest, PluginManager) {
    PluginManager& plugins = PluginManager::Instance();
    // The second bad value is made with DrovelObject::Create because PluginBase::Create also
    // registers the plug-in, as the look-ups below rely on. The cast gives both list elements the
    // same type.
    for (const auto& bad : {std::shared_ptr<PluginBase>(), std::static_pointer_cast<PluginBase>(
                                                               DrovelObject::Create<NamedPlugin>(""))}) {
        try {
            plugins.Add(bad);
            FAIL() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Plugin Name and plugin instance could not be empty or null");
        }
    }
    const auto first = PluginBase::Create<NamedPlugin>("Guest");
    EXPECT_EQ(plugins.GetPlugin("Guest"), first);
    // A second plug-in under a name already in use replaces the first, so the collection stays at
    // one entry and look-ups return the newer object.
    const auto second = PluginBase::Create<NamedPlugin>("Guest");
    EXPECT_EQ(plugins.GetPlugin("Guest"), second);
    EXPECT_EQ(plugins.pluginCollection().size(), 1u);
    EXPECT_EQ(plugins.GetPlugin(""), nullptr);
    EXPECT_EQ(plugins.GetPlugin("Nobody"), nullptr);

    EXPECT_EQ(plugins.GetCurrentPlugin(), nullptr);  // the SDK was not started
    const auto custom = CustomAccountAdapter::Instance();
    EXPECT_EQ(custom->GetPluginName(), "Custom");
    StartSdk(PluginName::Custom);
    EXPECT_EQ(plugins.GetCurrentPlugin(), custom);
    EXPECT_TRUE(custom->Install());
    EXPECT_EQ(NativeStandIns::Calls("halvane_custom_account_adapter_install").size(), 1u);
    // The current plug-in follows the latest start, and the name leads to the replacement object,
    // not to the first one registered as Guest.
    StartSdk("Guest");
    EXPECT_EQ(plugins.GetCurrentPlugin(), second);
}

TEST_F(AccountTest, TokenSecondsLeftUnderAClock) {
    // A fixed clock makes the differences exact; with the real time the expected seconds would
    // change from run to run.
    AccountInfo::SetClock([] { return std::int64_t{1'700'000'000}; });
    AccountInfo account;
    EXPECT_EQ(account.GetTokenLeftSeconds(TokenType::Access), 0);  // no token
    account.TokenList = {MakeToken(TokenType::Access, -1), MakeToken(TokenType::Pay, 1'700'000'600),
                         MakeToken(TokenType::Refresh, 1'699'999'000), MakeToken(TokenType::Pay, 5)};
    // An expiry of -1 is not subtracted from the clock. It gives the largest 32-bit number, so the
    // token counts as one that does not run out.
    EXPECT_EQ(account.GetTokenLeftSeconds(TokenType::Access), 2147483647);
    // 1,700,000,600 - 1,700,000,000 = 600. The later Pay token with expiry 5 would give a large
    // negative number if it were picked.
    EXPECT_EQ(account.GetTokenLeftSeconds(TokenType::Pay), 600);  // the first of its type
    // An expired token gives a negative count and is not clamped to 0, which is also the answer
    // when there is no token at all.
    EXPECT_EQ(account.GetTokenLeftSeconds(TokenType::Refresh), -1000);
    EXPECT_EQ(account.GetToken(TokenType::Pf), nullptr);

    struct Case {
        ChannelType channel;
        std::int32_t left;
    };
    // Guest and Plumet report the maximum although the Pay token has only 600 seconds left, while
    // IVO and None follow that token.
    for (const Case c : {Case{ChannelType::Guest, 2147483647}, Case{ChannelType::Plumet, 2147483647},
                         Case{ChannelType::IVO, 600}, Case{ChannelType::None, 600}}) {
        account.Channel = c.channel;
        EXPECT_EQ(account.GetPayTokenLeftSeconds(), c.left) << static_cast<int>(c.channel);
    }
    // Both sides are taken as 32-bit numbers: an expiry past 2038 wraps as the native side does.
    AccountInfo::SetClock([] { return std::int64_t{2'147'483'000}; });
    account.TokenList = {MakeToken(TokenType::Access, 2'147'484'000)};
    // The expiry lies 353 above the largest signed 32-bit number and wraps to -2,147,483,296.
    // Subtracting the clock wraps a second time, and the result is the true difference of 1000.
    EXPECT_EQ(account.GetTokenLeftSeconds(TokenType::Access), 1000);
    account.Reset();
    EXPECT_TRUE(account.TokenList.empty());
    EXPECT_EQ(account.Channel, ChannelType::None);
}

TEST_F(AccountTest, GetRecordAndAppId) {
    auto service = DrovelAccountService::Instance();
    EXPECT_EQ(IHalvane::Instance().GetAccountService(), service);
    // The arguments come back as the channel, the open id and the token expiries: 5 reads as
    // Guest, and 77 is the expiry of the Pay token.
    AccountStandIn::SetRecord(0, AccountStandIn::AccountBytes(5, "open-9", -1, 77));
    AccountInfo account;
    EXPECT_TRUE(service->GetRecord(account).IsSuccess());
    EXPECT_EQ(account.OpenId, "open-9");
    EXPECT_EQ(account.Channel, ChannelType::Guest);
    EXPECT_EQ(account.Uid, 4242u);
    ASSERT_EQ(account.TokenList.size(), 2u);
    EXPECT_EQ(account.GetToken(TokenType::Pay)->Expire, 77);

    // The native code passes through; bytes that do not decode give InnerError.
    AccountStandIn::SetRecord(101, {});
    EXPECT_EQ(service->GetRecord(account).ErrorCode, ErrorCode::NoToken);
    AccountStandIn::SetRecord(0, {0, 0, 0, 1, 0, 0, 0, 50, 'x'});
    // The native code was 0 here, so the error comes from the decoding step and not from the call.
    EXPECT_EQ(service->GetRecord(account).ErrorCode, ErrorCode::InnerError);
    // A size beyond the buffer is clamped before decoding.
    AccountStandIn::SetRecord(0, AccountStandIn::AccountBytes(1, "open-2", 1, 2), 100000);
    EXPECT_TRUE(service->GetRecord(account).IsSuccess());
    EXPECT_EQ(account.OpenId, "open-2");

    EXPECT_EQ(service->GetAppId(ChannelType::Plumet), "app-1");
    AccountStandIn::SetAppId(10, "app-2");
    // With a failing code the text is ignored: "app-2" was set, yet the caller gets an empty
    // string.
    EXPECT_EQ(service->GetAppId(ChannelType::Plumet), "");
    AccountStandIn::SetAppId(0, "");
    EXPECT_EQ(service->GetAppId(ChannelType::Plumet), "");
    AccountStandIn::SetAppId(0, std::string(200, 'a'));  // fills the buffer, no terminator
    // Only 128 of the 200 characters fit. The length has to be bounded by the buffer, because a
    // search for a terminator would run beyond it.
    EXPECT_EQ(service->GetAppId(ChannelType::Plumet), std::string(128, 'a'));

    EXPECT_TRUE(service->IsPlatformInstalled(ChannelType::Guest));
    EXPECT_FALSE(service->IsPlatformSupportApi(ChannelType::Guest));
    try {
        // The call throws instead of reaching the native side, and the text tells callers what to
        // use in its place.
        service->SetPermission(3);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Obsolete since 1.1.6, use Initialize instead");
    }
}

TEST_F(AccountTest, WholeSessionEveryCallbackRaisesItsEvent) {
    // Every handler below writes one line into the transcript, so a single comparison checks which
    // events were raised, in what order and with what data.
    kivtest::SessionTranscript t("accounts");
    StartSdk("Guest");
    // The plug-in is needed for the initialisation answer: its CreateResponseInfo supplies the
    // record that the reply is decoded into. It may be registered after the start, since the
    // current plug-in is found by name.
    PluginBase::Create<NamedPlugin>("Guest");
    auto service = DrovelAccountService::Instance();
    service->AddInitializeEvent([&](const Result& r, const std::shared_ptr<DrovelBufferBase>& response) {
        t.Note("Initialize " + r.ToString() + " -> " + (response ? response->ToString() : "none"));
    });
    service->AddLoginEvent([&](const Result& r, const std::shared_ptr<AccountInfo>& a) {
        t.Note("Login " + r.ToString() + " -> " + (a ? a->OpenId + " channel " + std::to_string(static_cast<int>(a->Channel)) : "none"));
    });
    // The token list is a pointer because a failed refresh has none; the handler must test it
    // before use.
    service->AddRefreshAtkEvent([&](const Result& r, const std::vector<std::shared_ptr<Token>>* tokens) {
        t.Note("RefreshAtk " + r.ToString() + " -> " + (tokens ? std::to_string(tokens->size()) + " tokens" : "none"));
    });
    service->AddLogoutEvent([&](const Result& r) { t.Note("Logout " + r.ToString()); });
    service->AddResetEvent([&](const Result& r) { t.Note("Reset " + r.ToString()); });
    // This handler throws on every login. The exception must end as a logged warning and must not
    // stop later events from being raised.
    service->AddLoginEvent([](const Result&, const std::shared_ptr<AccountInfo>&) { throw std::runtime_error("oops"); });

    NoneAccountInitInfo init;
    init.AppID = "app-1";
    init.OpenId = "open-1";
    // The reply is a Result record. Its code 14 prints as InvalidGameId, and its text "id?"
    // follows the last number without a space in the expected line.
    AccountStandIn::SetInitializeReply(0, sdk::StandInWriter().I32(14).Str("id?").I32(0).I32(0).Data());
    // True means only that the request was taken; its outcome arrives through the event. The null
    // request returns false and raises no event, which is why the transcript has a single
    // Initialize line.
    EXPECT_TRUE(service->Initialize(&init));
    EXPECT_FALSE(service->Initialize(nullptr));
    service->Login(ChannelType::Guest);
    Frame();
    AccountStandIn::SetLoginReply(105, std::nullopt);
    service->Login(ChannelType::Plumet);
    // The two refreshes below run with no Frame between them and still give different results, so
    // each call uses the reply set just before it.
    AccountStandIn::SetRefreshReply(0, AccountStandIn::AccountBytes(5, "open-1", 10, 20));
    service->RefreshAccessToken();
    AccountStandIn::SetRefreshReply(102, std::nullopt);
    service->RefreshAccessToken();
    AccountStandIn::SetLogoutCode(3);
    service->Logout();
    service->Reset();
    // A success whose account does not decode raises nothing.
    AccountStandIn::SetLoginReply(0, Bytes{0, 0, 0, 1, 0, 0, 0, 40});
    service->Login(ChannelType::Guest);
    Frame();
    EXPECT_EQ(t.Events(), (std::vector<std::string>{
                              "Initialize Success, 0, 0 -> InvalidGameId, 0, 0id?", "Login Success, 0, 0 -> open-1 channel 5",
                              "Login LoginFailed, 0, 0 -> none", "RefreshAtk Success, 0, 0 -> 2 tokens",
                              "RefreshAtk AccessTokenExpired, 0, 0 -> none", "Logout Timeout, 0, 0", "Reset Success, 0, 0"}));
    // Two logins raised the event, one successful and one failed, and the throwing handler ran for
    // both. The undecodable third login never reached the handlers, so it adds only the decoding
    // warning.
    EXPECT_EQ(log->Count(engine::LogType::Warning, "oops"), 2);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "could not be decoded"), 1);

    // Without a current plug-in the initialisation answer goes nowhere.
    StartSdk("Nobody");
    // No plug-in is called Nobody, so there is no record to decode the answer into. The count
    // stays at the seven lines from before.
    service->Initialize(&init);
    Frame();
    EXPECT_EQ(t.Events().size(), 7u);
}

TEST_F(AccountTest, NoneAccountServiceReportsTheNativeCode) {
    EXPECT_EQ(NoneAccountService::Initialize(nullptr).ErrorCode, ErrorCode::InvalidArgument);
    // This record writes a list of doubles, which the writer cannot encode. The service must
    // report InnerError and stop before the native call, as the empty call list confirms.
    struct Broken : NoneAccountInitInfo {
        void WriteTo(DrovelBufferWriter& w) const override { w.Write(std::vector<double>{1.0}); }
    };
    Broken broken;
    EXPECT_EQ(NoneAccountService::Initialize(&broken).ErrorCode, ErrorCode::InnerError);
    EXPECT_TRUE(NativeStandIns::Calls("halvane_none_account_initialize").empty());
    NoneAccountInitInfo info;
    info.AppID = "app-1";
    info.OpenId = "open-1";
    EXPECT_TRUE(NoneAccountService::Initialize(&info).IsSuccess());
    AccountStandIn::SetNoneAccountCode(105);
    EXPECT_EQ(NoneAccountService::Initialize(&info).ErrorCode, ErrorCode::LoginFailed);
    // The first recorded call belongs to the successful attempt. The null and the broken record
    // before it left no entry.
    EXPECT_EQ(NativeStandIns::Calls("halvane_none_account_initialize").at(0).detail,
              "AppID=\"app-1\" OpenId=\"open-1\"");
}

// The password takes both routes to the native side, SetAccountInfo and the initialisation record,
// and then the printed record, the recorded calls and the log are each searched for it.
TEST_F(AccountTest, ThePasswordAppearsInNoLog) {
    const std::string password = "pw-Correct-Horse-42";
    WinAccountService::SetAccountInfo("app-7", 123456, password);
    WinAccountInitInfo info;
    info.AppId = "app-7";
    info.Uin = 123456;
    info.Password = password;
    EXPECT_TRUE(DrovelAccountService::Instance()->Initialize(&info));
    Frame();
    // It does reach the native side inside the record.
    Bytes bytes;
    ASSERT_TRUE(info.Encode(bytes));
    // Without this check the test would also pass if the password were simply lost on the way.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(password), std::string::npos);

    EXPECT_EQ(info.ToString(), "Halvane.WinAccountInitInfo AppId=\"app-7\" Uin=123456");
    // The mask has eight characters whatever is behind it, here a password of nineteen, so it does
    // not give away the length either.
    EXPECT_EQ(NativeStandIns::Calls("halvane_set_account_info").at(0).detail,
              "appId=\"app-7\" uin=123456 password=********");
    // The search covers all recorded calls and log entries, not only the two entries known to
    // carry the password, so a new log line that prints it fails here too.
    for (const auto& c : NativeStandIns::Calls()) EXPECT_EQ(c.detail.find(password), std::string::npos) << c.entry;
    for (const auto& e : log->Entries()) EXPECT_EQ(e.message.find(password), std::string::npos) << e.message;
}

// Records encode and decode on their own, so no fixture and no started SDK are needed.
TEST(AccountRecords, RoundTrips) {
    CustomAccountInitInfo custom;
    custom.AppId = "a";
    custom.Platform = ChannelType::IVO;
    // A token with default values is enough to show that nested records survive the trip.
    custom.TokenList.push_back(std::make_shared<Token>());
    Bytes bytes;
    ASSERT_TRUE(custom.Encode(bytes));
    CustomAccountInitInfo back;
    ASSERT_TRUE(back.Decode(bytes));
    EXPECT_EQ(back.Platform, ChannelType::IVO);
    EXPECT_EQ(back.TokenList.size(), 1u);
    // A new record starts with the channel None, so the IVO read back above must have come from
    // the bytes.
    EXPECT_EQ(CustomAccountInitInfo().Platform, ChannelType::None);
}

}  // namespace
