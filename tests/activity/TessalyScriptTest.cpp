// The activity module's facade from a game script in a state bound as the script host binds it:
// start-up in the test environment with debug on, the panel root, the status text, the settings
// properties, the binding's count and constructor errors, the sign-in against kiv-broker (a bad
// configuration, then a good one that connects the broker), the groups it serves loading into the
// module, and the game's delegates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "activity/DelegateAggregator.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/BrokerSocket.h"
#include "activity/Logger.h"
#include "activity/LuaStateManager.h"
#include "activity/RemoteConfigBrokerSocket.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "engine/Diagnostics.h"
#include "engine/WallClock.h"
#include "kiv-broker/AssetFolder.h"
#include "kiv-broker/Broker.h"
#include "pack/BundleWriter.h"
#include "../bindings/BindingsTestSupport.h"
#include "../engine/EngineTestSupport.h"
#include "ActivityTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace {

using namespace com::quorrel::tessaly;

// Gives each test a freshly reset module, a stopped clock and a script state of its own. Tests act
// as the game would, through Lua text given to Run, and read results back as text through Eval.
// Globals set by one Run stay visible to later calls, while Lua locals end with their chunk.
class ActivityScript : public kivtest::EngineTest {
protected:
    // The script state is made last, once the engine, the module and the clock are in place. The
    // manual time also fixes the dated log name and the timestamp that the first test compares.
    void SetUp() override {
        EngineTest::SetUp();
        Reset();
        // 2026-05-04 10:00:00 local (UTC+2).
        engine::WallClock::SetManual(1777881600000, 120);
        L = bindings_test::NewBoundState();
    }
    // The script state goes first, while the engine and module it was used with are still there.
    // The real clock is put back so that the manual time does not reach later tests.
    void TearDown() override {
        L.reset();
        engine::WallClock::Real();
        Reset();
        EngineTest::TearDown();
    }
    static void Reset() {
        activity_test::ResetActivityModule();
    }
    // Gives back the error text, and an empty string when the chunk ran cleanly, which is why the
    // tests compare the result with "".
    std::string Run(const std::string& code) { return kivtest::ScriptError(*L, code); }
    // Turns the value of one expression into text, so nil reads as "nil" and a boolean as "true"
    // or "false".
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // Lua that signs the facade `tessaly` in as role "role9" with this access token.
    static std::string SignInAs(const std::string& token) {
        // The token is pasted into a Lua string literal as it is, so it must hold no quote or
        // backslash. The chunk also expects the global `tessaly` to be set by an earlier Run or by
        // code placed before it.
        return R"(
        local data = System.Collections.Generic.Dictionary_string_string.New()
        for key, value in pairs({sOpenId = "open1", sArea = "2", sPartition = "3", sPlatID = "1", sRoleId = "role9",
                                 sAppId = "app7", sAccessToken = ")" +
               token + R"(", sAcountType = "qq"}) do
            data:Add(key, value)
        end
        tessaly:SetUserData(data)
    )";
    }

    std::unique_ptr<lunex::LuaState> L;
};

// The second Init passes other values for the size and the environment. The checks below still
// find the test environment, so the first call is the one that counts.
TEST_F(ActivityScript, AGameScriptStartsTheModuleAndReadsItsRootAndStatus) {
    // The names the checks need are assigned without `local`. The class shortcut `Tessaly` is
    // local, so later expressions have to spell out the full path.
    ASSERT_EQ(Run(R"(
        local Tessaly = com.quorrel.tessaly.Tessaly
        tessaly = Tessaly.Instance
        tessaly.IsDebug = true
        tessaly:Init(Vector2.New(1280, 720), false, "NoGameRoot")
        tessaly:Init(Vector2.New(640, 480), true, "NoGameRoot")
        root = tessaly:GetPanelRoot()
        status = tessaly:GetStatus("g")
        switched = tessaly:GetStatus("g", "shop")
        tessaly.EnableLogger = false
        tessaly.Version = 12
    )"),
              "");
    EXPECT_EQ(Eval("root.name"), "TessalySceneNode");
    EXPECT_EQ(Eval("root == tessaly:GetSceneNode()"), "true");
    EXPECT_EQ(Eval("com.quorrel.tessaly.Tessaly.Instance == tessaly"), "true");
    // No message about group "g" has come in yet, so both forms of the call give the default
    // reason, with or without a function switch.
    EXPECT_EQ(Eval("status"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
    EXPECT_EQ(Eval("switched"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
    // The script set IsDebug itself but never touched UseHttps, so that half of the check covers
    // the module's own value.
    EXPECT_EQ(Eval("tessaly.IsDebug and tessaly.UseHttps"), "true");
    EXPECT_EQ(Eval("tessaly.Version"), "12");
    // The script wrote false to EnableLogger, and the flag is still up.
    EXPECT_TRUE(Logger::Enable);
    EXPECT_FALSE(TessalySettings::IsProductEnvironment);

    // The file name takes its date from the manual clock, so this path holds only while SetUp's
    // time stays the same.
    std::ifstream in(LocalDirectoryHelper::GetLogFolderPath() + "/log-2026-05-04.log", std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    const std::string record = "2  2026-05-04 10:00:00:000\n<color=#0000ff>Tessaly Init " + Tessaly::GetSystemInfo() +
                               "</color>\n";
    // Only the start of the file is compared, so later log lines do no harm. A missing or shorter
    // file gives a shorter string and fails the check.
    EXPECT_EQ(file.substr(0, record.size()), record);
}

// GetStatus and ReportError are called with too few and too many arguments, the constructor with
// one it does not take. Init with two arguments fails with a different wording, which must be kept
// as well.
TEST_F(ActivityScript, WrongArgumentsRaiseTheFacadesOwnErrors) {
    struct Case {
        const char* code;
        const char* error;
    };
    // The last entry stops at the opening quote of the argument count, so the number itself is not
    // pinned down.
    const Case cases[] = {
        {"t:GetStatus()", "invalid arguments to method: com.quorrel.tessaly.Tessaly.GetStatus"},
        {"t:GetStatus('g', 'a', 'b')", "invalid arguments to method: com.quorrel.tessaly.Tessaly.GetStatus"},
        {"t:ReportError()", "invalid arguments to method: com.quorrel.tessaly.Tessaly.ReportError"},
        {"t:ReportError('e', 1, 2)", "invalid arguments to method: com.quorrel.tessaly.Tessaly.ReportError"},
        {"com.quorrel.tessaly.Tessaly.New(1)", "invalid arguments to ctor method: com.quorrel.tessaly.Tessaly.New"},
        {"t:Init(Vector2.New(1, 1), false)", "no overload for method takes '"},
    };
    ASSERT_EQ(Run("t = com.quorrel.tessaly.Tessaly.Instance"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The expected text is searched for inside the error, which may carry more around it. The
        // second Run happens only when the check fails, to show the whole message.
        EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << Run(c.code);
    }
    // Reports with their code or without one go nowhere until a report connection exists.
    EXPECT_EQ(Run("t:ReportError('e') t:ReportError('e', 5) t:Report('c', 1, 2)"), "");
    // A facade of its own is independent of the single one.
    EXPECT_EQ(Eval("com.quorrel.tessaly.Tessaly.New() ~= t"), "true");
}

// Follows one error report from Lua through the module's connection to the broker, then takes the
// received packet apart.
TEST_F(ActivityScript, AGameScriptSignsInAndItsErrorReportReachesTheReportService) {
    kivbroker::Broker broker;
    // Starts from a copy of the current deployment and changes just the report address and the
    // salt, so the other values stay as they were. This has to happen before Init, and the broker
    // must already exist because its port is needed here.
    TessalyDeploymentValues values = TessalySettings::Deployment();
    values.test.obelHost = "127.0.0.1";
    values.test.obelPort = broker.Port();
    values.signSalt = "saltsalt123";
    TessalySettings::SetDeploymentForTesting(values);
    // `data` is read again after SetUserData. The version the script never added is found there,
    // so the module writes into the very dictionary it was given. TryGetValue hands Lua two
    // results, the flag and the value.
    ASSERT_EQ(Run(R"(
        tessaly = com.quorrel.tessaly.Tessaly.Instance
        tessaly:Init(Vector2.New(1280, 720), false, "NoGameRoot")
        local data = System.Collections.Generic.Dictionary_string_string.New()
        for key, value in pairs({sOpenId = "open1", sArea = "2", sPartition = "3", sPlatID = "1",
                                 sRoleId = "role9", sAppId = "app7", sAccessToken = "t"}) do
            data:Add(key, value)
        end
        tessaly:SetUserData(data)
        version = data:get_Item("sSdkVersion")
        sign = tessaly:GetUserData():get_Item("sSign")
        found, missing = data:TryGetValue("nothing", nil)
        hasOpenId, openId = data:TryGetValue("sOpenId", nil)
    )"),
              "");
    EXPECT_EQ(Eval("sign"), "8C13C1C984C2637A18871BBBE1E85C64");
    EXPECT_EQ(Eval("version"), "KRV-Android-1");
    EXPECT_EQ(Eval("found"), "false");
    // Lua cannot join a boolean to a string, hence tostring: "true" followed by "open1" gives
    // "trueopen1".
    EXPECT_EQ(Eval("tostring(hasOpenId) .. openId"), "trueopen1");
    // A key that is already there is the dictionary's own error.
    EXPECT_NE(Run("local d = System.Collections.Generic.Dictionary_string_string.New() d:Add('k', 'v') d:Add('k', 'w')")
                  .find("already there"),
              std::string::npos);

    // The first report may be made while the connection is still being set up.
    ASSERT_EQ(Run(R"(tessaly:ReportError("boom", 1356000))"), "");
    // Frames move the module on while the sleep gives the sockets real time. The loop ends at the
    // first packet or after 500 rounds, about 2.5 seconds of sleep, and in the latter case the
    // size check below fails.
    for (int i = 0; i < 500 && broker.Packets().empty(); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Takes one copy so that the checks below all look at the same packets, whatever arrives
    // meanwhile.
    const auto packets = broker.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].packet["cmd_id"], 5000);
    // The body is JSON text inside the JSON packet, so it needs a second parse.
    const auto body = kivbroker::Json::parse(packets[0].packet["body"].get<std::string>());
    EXPECT_EQ(body["str_openid"], "open1");
    // rfind with position 0 can match only at the very start, which makes this a "begins with"
    // test. The rest of the text is left open.
    EXPECT_EQ(body["str_respara"].get<std::string>().rfind("[TEST]boom|TessalyVersion=6&", 0), 0u);
    // The code went in as a Lua number and arrives as text.
    EXPECT_EQ(body["extend"][0]["value"], "1356000");
    EXPECT_EQ(body["extend"][1]["value"], "0");
    EXPECT_EQ(body["extend"][2]["value"], "1");
}

// A game script signs in against kiv-broker, which serves both the configuration and the broker.
class ActivitySignIn : public ActivityScript {
protected:
    // The broker is a fixture member and so already has its port here. The base set-up resets the
    // module first, and the new addresses go in afterwards, before a test calls Init.
    void SetUp() override {
        ActivityScript::SetUp();
        TessalyDeploymentValues values = TessalySettings::Deployment();
        values.test.brokerHost = values.test.obelHost = "127.0.0.1";
        values.test.brokerPort = values.test.obelPort = broker.Port();
        values.test.brokerAlternateIp1 = values.test.brokerAlternateIp2 = "";
        TessalySettings::SetDeploymentForTesting(values);
    }
    // Passes the teaKey of the deployment in force, the same one the module works with. A later
    // call replaces what the next request is answered with.
    void SetConfig(const std::string& text) { broker.SetRemoteConfig(text, TessalySettings::Deployment().teaKey); }
    // Frames until the condition holds, for at most five real milliseconds a frame.
    bool FramesUntil(const std::function<bool()>& done, int frames = 1000) {
        // A condition that already holds costs no frame. The default 1000 frames move game time by
        // only about one second but sleep for about five, so slow sockets get real time while the
        // module's own time-outs hardly advance.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frame(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Only the text "true" counts, so the expression must yield a boolean. A merely truthy value
    // such as 1 would wait until the frames run out.
    bool FramesUntil(const std::string& expr) {
        return FramesUntil([&] { return Eval(expr) == "true"; });
    }
    // Counts over everything the broker has received since it was made. A second request therefore
    // shows as 2, not as a new 1.
    std::size_t CountCommand(int cmd) {
        std::size_t n = 0;
        for (const auto& p : broker.Packets()) n += p.packet["cmd_id"] == cmd ? 1 : 0;
        return n;
    }

    // As a member it outlives TearDown, so the module is reset while its peer is still there.
    kivbroker::Broker broker;
};

// The first answer fails and is told to the game. GetStatus then reports that failure and sends a
// new request, which brings a usable rule and the broker login.
TEST_F(ActivitySignIn, ABadConfigurationTellsTheGameAndTheNextStatusAsksAgainUntilAGoodOneConnectsTheBroker) {
    SetConfig(R"({"id":3,"remark":"off","isDebug":1})");
    // The callback goes in before Init and sign-in so that no message can be missed.
    ASSERT_EQ(Run(R"(
        tessaly = com.quorrel.tessaly.Tessaly.Instance
        messages = {}
        tessaly:SetJsonGameCallback(function(json) messages[#messages + 1] = json end)
        tessaly.IsDebug = true
        tessaly:Init(Vector2.New(1280, 720), false, "NoGameRoot")
    )"),
              "");
    // Debug lines all the way to the broker's login, none of them with the token.
    std::vector<std::string> lines;
    // Installed after Init, so the lines collected start with the sign-in. The handler writes into
    // a local of this test.
    Logger::HandleLog = [&lines](const std::string& m, const std::string&, int) { lines.push_back(m); };
    ASSERT_EQ(Run(SignInAs("secret-token")), "");
    ASSERT_TRUE(FramesUntil("#messages == 1"));
    EXPECT_EQ(Eval("messages[1]"), R"({"type":"tessalyError","content":"cgiFailed"})");
    EXPECT_EQ(Eval("tessaly:GetRemoteConfig() == nil"), "true");
    // One request so far: the module does not ask again by itself after the failed answer.
    EXPECT_EQ(CountCommand(7000), 1u);

    // The status reports the failure once and asks again; this time the rule applies.
    SetConfig(R"({"id":7,"isDebug":1,"totalSwitch":1,"ip":"127.0.0.1","port":)" + std::to_string(broker.Port()) +
              R"(,"cap_ip1":"","cap_ip2":"","function_switch":"shop:1,bag:0",)"
              R"("sourcelist":{"count":1,"list":[{"url":"http://c.test/a.zip","luacmd5":"m","size":5}]},)"
              R"("dependency":"g:a.zip"})");
    // This call does two things: it returns the failure text and sends off the next request. The
    // good configuration must therefore be with the broker before it.
    EXPECT_EQ(Eval("tessaly:GetStatus('g')"), "资源尚未准备好，请稍后再来~~(Error:CGI Failed)");
    ASSERT_TRUE(FramesUntil("tessaly:GetRemoteConfig() ~= nil"));
    EXPECT_EQ(CountCommand(7000), 2u);
    ASSERT_TRUE(FramesUntil([&] { return CountCommand(1001) > 0; }));
    // Exactly one login in total also shows that the bad configuration never led to one.
    EXPECT_EQ(CountCommand(1001), 1u);
    for (const auto& p : broker.Packets()) {
        // The packets also include the configuration requests, which carry no login body.
        if (p.packet["cmd_id"] != 1001) continue;
        const auto body = kivbroker::Json::parse(p.packet["body"].get<std::string>());
        EXPECT_EQ(body["sroleid"], "role9");
        EXPECT_EQ(body["access_token"], "secret-token");
    }
    // The good answer adds no message for the game; the single entry is still the earlier failure.
    EXPECT_EQ(Eval("#messages"), "1");
    // The dependency text lists only "g", so any other group has no sources.
    EXPECT_EQ(Eval("tessaly:GetStatus('other')"), "资源尚未准备好，请稍后再来~~(Error:Source list empty)");
    // From "shop:1,bag:0" the switch "bag" is closed and ends the check there. With "shop" open
    // the check goes on and stops at the files, which have not arrived.
    EXPECT_EQ(Eval("tessaly:GetStatus('g', 'bag')"), "资源尚未准备好，请稍后再来~~(Error:function switch closed)");
    EXPECT_EQ(Eval("tessaly:GetStatus('g', 'shop')"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");

    // The broker is a component of its own class beside the configuration connection.
    BrokerSocket* brokerSocket = Tessaly::Instance().GetBrokerSocketComponent();
    ASSERT_NE(brokerSocket, nullptr);
    // The configuration connection also converts to BrokerSocket, so finding something of that
    // base type proves little. The exact type and the pointer comparison show that these are two
    // components.
    EXPECT_EQ(&brokerSocket->GetType(), &BrokerSocket::StaticType());
    EXPECT_NE(static_cast<BrokerSocket*>(Tessaly::Instance().GetRemoteConfigBrokerSocket()), brokerSocket);
    EXPECT_EQ(brokerSocket->State(), SocketState::Success);
    bool sawRule = false;
    // No collected line may hold the token. sawRule keeps the loop from passing on an empty list,
    // and the 7 in the text is the id of the second configuration, not of the first.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
        sawRule = sawRule || line.find("匹配到管理端规则：</color>  7  ") != std::string::npos;
    }
    EXPECT_TRUE(sawRule);
}

// Starts a request that gets no answer and cuts it off, then checks that neither a retry nor a
// failure comes from it later.
TEST_F(ActivitySignIn, ReconnectingTheConfigurationConnectionStopsTheRequestAndRestoresTheEndpoint) {
    // The broker takes the request but does not answer, so it is still open when the reconnect
    // comes.
    broker.SetSilent(true);
    Tessaly& t = Tessaly::Instance();
    t.Init({1280, 720}, false, "");
    RemoteConfigBrokerSocket* socket = t.GetRemoteConfigBrokerSocket();
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->GetHost(), "127.0.0.1");
    EXPECT_EQ(socket->GetPort(), broker.Port());
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
    // Init sets up only the configuration connection. The broker component does not exist yet.
    EXPECT_EQ(t.GetBrokerSocketComponent(), nullptr);

    auto data = std::make_shared<lunex::StringDictionary>(lunex::StringDictionary{
        {"sOpenId", "o"}, {"sArea", "1"}, {"sPlatID", "1"}, {"sRoleId", "r"}, {"sAppId", "a"}, {"sAccessToken", "t"},
        {"sAcountType", "1"}});
    t.SetUserData(data);
    ASSERT_TRUE(FramesUntil([&] { return CountCommand(7000) == 1; }));
    // A wrong host is put in on purpose, so the check below shows that the reconnect takes the
    // address from the settings again.
    socket->SetHost("elsewhere.test");
    t.ReconnectRemoteConfigBroker();
    EXPECT_EQ(socket->GetHost(), "127.0.0.1");
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
    // No time-out retries and no error answer follow.
    Frame(60.0);
    // Together the two frames move game time by 120 seconds, which gives a time-out that is still
    // armed the chance to fire.
    Frame(60.0);
    EXPECT_EQ(broker.ConnectionCount(), 2);  // the report connection and the one request
    EXPECT_EQ(socket->Retry(), 0);
    // A stopped request is no failure: the reason stays "Asset Loading" and does not become "CGI
    // Failed".
    EXPECT_EQ(t.GetStatus("g"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
}

// Two script states take part, the game's own in L and the module's, which exists only while a
// role is signed in.
TEST_F(ActivitySignIn, ModuleScriptsReachTheBrokerAndLogoutEndsTheLoginUntilTheNextRole) {
    SetConfig(R"({"id":7,"totalSwitch":1,"ip":"127.0.0.1","port":)" + std::to_string(broker.Port()) +
              R"(,"cap_ip1":"","cap_ip2":"","sourcelist":{"count":1,"list":[{"url":"http://c.test/a.zip",)"
              R"("luacmd5":"m","size":5}]},"dependency":"g:a.zip"})");
    // Both answers are set before the sign-in, because the login goes out by itself as soon as the
    // configuration is in.
    broker.SetAnswer(1001, kivbroker::Json{{"type", 2}, {"cmd_id", 1001}, {"seq_id", nullptr}, {"body", ""}});
    broker.SetAnswer(9000, kivbroker::Json{{"type", 2}, {"cmd_id", 9000}, {"seq_id", nullptr}, {"body", "pong"}});
    const std::string signIn = SignInAs("t");
    ASSERT_EQ(Run("tessaly = com.quorrel.tessaly.Tessaly.Instance tessaly:Init(Vector2.New(1280, 720), false, '')" +
                  signIn),
              "");
    ASSERT_TRUE(FramesUntil([] { return LuaStateManager::IsInitialized(); }));
    // This reference is good only until Logout, which ends the module's state. Neither it nor
    // moduleText may be used after that.
    lunex::LuaState& module = *LuaStateManager::State();
    // The counterpart of Eval for the module's state. A chunk that fails gives "(failed)", which
    // matches no expected value.
    const auto moduleText = [&module](const std::string& expr) {
        auto r = module.DoChunk("return tostring(" + expr + ")", "=eval");
        return r ? r->AsString() : "(failed)";
    };
    // The module calls ExecuteCallback and LuaGC by name, so these versions record what reaches
    // them. Join serves the call from the game's side.
    ASSERT_TRUE(module.DoChunk(R"(
        Common = {calls = {}, gc = 0}
        function Common.ExecuteCallback(id, text) Common.calls[#Common.calls + 1] = id .. "|" .. text end
        function Common.LuaGC() Common.gc = Common.gc + 1 end
        function Common.Join(a, b) return a .. b end
    )", "=Common").has_value());
    // The script state can be up before the broker connection is, so the call below has to wait
    // for the connection too.
    ASSERT_TRUE(FramesUntil([] {
        BrokerSocket* b = Tessaly::Instance().GetBrokerSocketComponent();
        return b != nullptr && b->State() == SocketState::Success;
    }));
    ASSERT_TRUE(module.DoChunk("com.quorrel.tessaly.CSharpInterface.CallBroker(77, '{\"q\":1}', 9000)", "=call"));
    ASSERT_TRUE(FramesUntil([&] { return moduleText("#Common.calls") == "1"; }));
    // Id 77 went in with the request and comes back with the body set for command 9000, giving
    // "77|pong".
    EXPECT_EQ(moduleText("Common.calls[1]"), "77|pong");
    // The Lua table crosses into the other state as the argument list, where "a" joined to 2 gives
    // "a2". A function that does not exist gives nil instead of an error.
    EXPECT_EQ(Eval("tessaly:CallLuaFunction('Common.Join', {'a', 2})"), "a2");
    EXPECT_EQ(Eval("tessaly:CallLuaFunction('Common.Missing', {})"), "nil");
    ASSERT_EQ(Run("tessaly:GC()"), "");
    EXPECT_EQ(moduleText("Common.gc"), "1");

    // Logout ends the script state, drops the configuration, empties the role and disconnects the
    // broker, though the broker component itself stays. Calls into the scripts then return nothing
    // and raise no error.
    ASSERT_EQ(Run("tessaly:Logout()"), "");
    EXPECT_FALSE(LuaStateManager::IsInitialized());
    EXPECT_EQ(Eval("tessaly:CallLuaFunction('Common.Join', {'a', 2})"), "nil");
    EXPECT_EQ(Run("tessaly:GC()"), "");
    EXPECT_EQ(Eval("tessaly:GetRemoteConfig()"), "nil");
    EXPECT_EQ(Eval("tessaly:GetUserData():get_Item('sRoleId')"), "");
    EXPECT_EQ(Tessaly::Instance().GetBrokerSocketComponent()->State(), SocketState::Disconnect);

    // A role again: a fresh configuration request on the same connection, and a new script state.
    ASSERT_EQ(Run(signIn), "");
    // The count includes the request of the first sign-in, so 2 means one new request.
    ASSERT_TRUE(FramesUntil([&] { return CountCommand(7000) == 2; }));
    ASSERT_TRUE(FramesUntil([] { return LuaStateManager::IsInitialized(); }));
    // Join was defined by the test in the old state. Getting nil here shows that the new state did
    // not inherit it.
    EXPECT_EQ(Eval("tessaly:CallLuaFunction('Common.Join', {'a', 2})"), "nil");
}

TEST_F(ActivityScript, GameScriptsPlacePanelsAndHearTheirCodes) {
    // InitDelegate alone is enough for the panel calls below; Init is not called in this test.
    Tessaly::Instance().InitDelegate();
    // The script contains a closing bracket followed by a quote, in "Shop_copy(Clone)", which
    // would end a plain raw string. That is why this one carries the LUA delimiter.
    ASSERT_EQ(Run(R"LUA(
        P = com.quorrel.tessaly.PanelManager
        codes = {}
        local function note(code) codes[#codes + 1] = code end
        P.CreatePanel("Shop", note)
        shop = Engine.SceneObject.New("Shop_copy(Clone)")
        P.OnGetSceneNode(shop, note)
        P.OnGetSceneNode(Engine.SceneObject.New("Shop"), note)
        P.ShowImage("None", "u", shop, false, note)
        P.ShowPortrait("Shop", "u", nil, false, note)
        P.Hide("Shop")
    )LUA"),
              "");
    // One code for each call in order: "Shop" has no asset (-1), the object is placed (0), a
    // second "Shop" is refused (-3), "None" has no asset (-1), and the portrait for the taken name
    // is refused (-3).
    EXPECT_EQ(Eval("table.concat(codes, ' ')"), "-1 0 -3 -1 -3");
    // The object was created as "Shop_copy(Clone)", so placing it also renamed it. Hide came
    // before this check, so a hidden panel stays registered and is merely inactive.
    EXPECT_EQ(Eval("P.GetPanel('Shop') == shop and shop.name"), "Shop");
    EXPECT_EQ(Eval("shop.activeSelf"), "false");
    EXPECT_EQ(Eval("P.SUCCESS .. P.ERROR_ASSET_NOT_EXISTS .. P.ERROR_NO_PARENT .. P.ERROR_ALREADY_EXISTS"), "0-1-2-3");
    EXPECT_NE(Run("P.New(1)").find("invalid arguments to ctor method: com.quorrel.tessaly.PanelManager.New"),
              std::string::npos);
    // DestroyAll runs after the only placed panel has gone and must still raise no error.
    ASSERT_EQ(Run("P.SetPanelParent('Bag', shop) P.Destroy('Shop') P.DestroyAll()"), "");
    EXPECT_EQ(Eval("P.GetPanel('Shop')"), "nil");
}

// kiv-broker also serves the groups' files: two groups of script bundles, listed with the broker's
// salted digests in the configuration it hands out.
class ActivityGroups : public ActivitySignIn {
protected:
    // For "main" this writes main_lua.bundle with the single asset assets/lua/main.lua.bytes. A
    // failed assertion here leaves only this helper, not the test that called it.
    void WriteBundle(const std::string& name, const std::string& script) {
        std::string error;
        ASSERT_TRUE(kivpack::WriteBundle(served / (name + "_lua.bundle"), name,
                                         {{"assets/lua/" + name + ".lua.bytes", "text",
                                           std::vector<std::uint8_t>(script.begin(), script.end()), nullptr}},
                                         error))
            << error;
    }
    // Both groups served and listed; the game script signs in and collects the messages it is sent.
    void SignIn() {
        // The order matters: the bundles must be on disk before their digests go into the
        // configuration, and the configuration must be with the broker before the script signs in.
        WriteBundle("main", "return 'main'");
        WriteBundle("util", "return 'util'");
        WriteBundle("extra", "return 'extra'");
        kivbroker::Json config = kivbroker::Json::parse(
            R"({"id":7,"remark":"r","isDebug":0,"totalSwitch":1,"function_switch":"","isNetLog":0,"log_level":"3",)"
            R"("ip":"127.0.0.1","port":)" + std::to_string(broker.Port()) + R"(,"cap_ip1":"","cap_ip2":""})");
        config.update(kivbroker::Json::parse(
            files.ConfigMembers({{"first", {"main_lua.bundle", "util_lua.bundle"}}, {"second", {"extra_lua.bundle"}}}).dump()));
        SetConfig(config.dump());
        if (tamper) {
            // The server's copy changes after its digest went into the configuration.
            std::ofstream(served / "extra_lua.bundle", std::ios::binary | std::ios::app) << "changed";
        }
        // UseHttps is cleared after Init, which switches it on, and before the sign-in, which
        // starts the loading.
        ASSERT_EQ(Run(R"(
            tessaly = com.quorrel.tessaly.Tessaly.Instance
            messages = {}
            tessaly:SetJsonGameCallback(function(json) messages[#messages + 1] = json end)
            tessaly:Init(Vector2.New(1280, 720), false, "NoGameRoot")
            tessaly.UseHttps = false  -- the test's file service speaks plain HTTP
        )" + SignInAs("token")),
                  "");
    }

    // Read inside SignIn, so a test has to set it before that call.
    bool tamper = false;
    // The initialiser creates the folder while the fixture is being built. It must stay declared
    // above `files`, which takes its path.
    const std::filesystem::path served = [this] {
        std::filesystem::create_directories(dir.path() / "served");
        return dir.path() / "served";
    }();
    kivbroker::AssetFolder files{served.string(), TessalySettings::Deployment().fileSalt};
};

TEST_F(ActivityGroups, AGameScriptSignsInAndBothGroupsArriveCachedAndCounted) {
    SignIn();
    ASSERT_TRUE(FramesUntil("#messages == 2"));
    // The groups may finish in either order, so the messages are sorted before they are compared.
    EXPECT_EQ(Eval("(function() table.sort(messages) return table.concat(messages, ';') end)()"),
              R"({"type":"assetLoadComplete","name":"first"};{"type":"assetLoadComplete","name":"second"})");
    EXPECT_EQ(Eval("tessaly:IsProgramAssetReady('first') and tessaly:IsProgramAssetReady('second')"), "true");
    EXPECT_EQ(Eval("tessaly:IsProgramAssetReady('other')"), "false");
    // The files are there, yet the group's scripts have not reported ready. IsProgramAssetReady is
    // already true at this stage while GetStatus still gives a reason.
    EXPECT_EQ(Eval("tessaly:GetStatus('second')"), "资源尚未准备好，请稍后再来~~(Error:Data Loading)");
    // Every group of the load is in: the cache record is on disk.
    EXPECT_TRUE(std::filesystem::exists(LocalDirectoryHelper::GetProgramAssetMetaPath()));
    // The script bundles sit in the pool, held for the module's scripts.
    ASSERT_EQ(Run(R"(
        counts = {}
        for key, count in pairs(com.quorrel.tessaly.Tessaly.GetAssetReferenceCountDict()) do
            counts[#counts + 1] = count
        end
    )"),
              "");
    EXPECT_EQ(Eval("#counts > 0 and counts[1] == 999"), "true");
    EXPECT_NE(Run("com.quorrel.tessaly.Tessaly.GetAssetReferenceCountDict(1)")
                  .find("no overload for method takes '1' arguments"),
              std::string::npos);

    // The group's entry scripts run now, so asking for it again loads nothing.
    ASSERT_EQ(Run("tessaly:LoadProgramAsset('second')"), "");
    // Here a false result is the wanted one: fifty frames pass and no further message arrives. The
    // hit count below shows that the file was fetched just once.
    EXPECT_FALSE(FramesUntil([&] { return Eval("#messages") != "2"; }, 50));
    EXPECT_EQ(files.Hits("extra_lua.bundle"), 1);
}

// One group's file no longer matches its listed digest. The other group must load as usual, and
// the broken one must not count as loaded.
TEST_F(ActivityGroups, AFileTheServerChangedKeepsItsGroupLoading) {
    tamper = true;
    std::vector<std::string> progress;
    SignIn();
    CacheManager::SetProgramAssetProgressCallback([&progress](const CacheLoader::StatusMessage& m) {
        if (m.at("type") == "assetLoadError") progress.push_back(m.at("name"));
    });
    // Given three times the usual number of frames, because the error comes only after the file
    // has been fetched three times.
    ASSERT_TRUE(FramesUntil([&] { return !progress.empty(); }, 3000));
    EXPECT_EQ(progress, std::vector<std::string>{"second"});
    EXPECT_EQ(files.Hits("extra_lua.bundle"), 3);
    EXPECT_EQ(Eval("table.concat(messages, ';')"), R"({"type":"assetLoadComplete","name":"first"})");
    EXPECT_EQ(Eval("tessaly:IsProgramAssetReady('second')"), "false");
    // The loader's error seen by this callback does not turn the group's status into "Asset
    // Failed"; it goes on as loading. The untouched group has moved on to its data.
    EXPECT_EQ(Eval("tessaly:GetStatus('second')"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
    EXPECT_EQ(Eval("tessaly:GetStatus('first')"), "资源尚未准备好，请稍后再来~~(Error:Data Loading)");
}

// Calls each facade function first without a delegate and then with a Lua one, and compares the
// recorded calls as a single text.
TEST_F(ActivityScript, TheGamesDelegatesAreScriptFunctionsOfTheirShapes) {
    // Before a delegate is set, GetCurrency gives the same default dictionary each time,
    // GetItemSceneNode gives nil and PlaySound does nothing, so "before" is absent from the list.
    // Once the JSON callback is set, CallGame goes to it and no longer to the dictionary callback.
    ASSERT_EQ(Run(R"(
        local Dict = System.Collections.Generic.Dictionary_string_string
        t = com.quorrel.tessaly.Tessaly.Instance
        calls = {}
        local function note(text) calls[#calls + 1] = text end
        defaultCurrency = t:GetCurrency()
        sameCurrency = rawequal(t:GetCurrency(), defaultCurrency)
        noItem = t:GetItemSceneNode("x") == nil
        t:PlaySound("before")
        local icon = Engine.SceneObject.New("icon"):AddComponent("Engine.UI.Image")
        item = Engine.SceneObject.New("item")
        t:SetPlaySoundDelegate(function(id) note("sound " .. id) end)
        t:SetShowItemIconDelegate(function(image, id) note("icon " .. image.sceneObject.name .. " " .. id) end)
        t:SetJumpDelegate(function(kind, content) note("jump " .. kind .. " " .. content) end)
        t:SetShowItemTipsDelegate(function(path, id) note("tips " .. path .. " " .. id) end)
        t:SetShowItemDelegate(function(desc) note("item " .. desc) return item end)
        t:SetGetCurrencyDelegate(function() local d = Dict.New() d:Add("gold", "3") return d end)
        t:SetGetAccountTokenDelegate(function() local d = Dict.New() d:Add("sAccessToken", "new") return d end)
        t:SetGameCallback(function(d) note("game " .. d:get_Item("type") .. " " .. d:get_Item("name")) end)
        t:PlaySound("s")
        t:ShowItemIcon(icon, 7)
        t:Jump("shop", "12")
        t:ShowItemTips("a/b", 8)
        gotItem = t:GetItemSceneNode("sword") == item
        gold = t:GetCurrency():get_Item("gold")
        t:RefreshUserDataTokens()
        token = t:GetUserData():get_Item("sAccessToken")
        t:CallGame('{"type":"assetLoadError","name":"g"}')
        t:SetJsonGameCallback(function(json) note("json " .. json) end)
        t:CallGame('{"type":"x"}')
        t:Do(Dict.New())
        t:DoJson("{}")
    )"),
              "");
    EXPECT_EQ(Eval("table.concat(calls, ';')"),
              "sound s;icon icon 7;jump shop 12;tips a/b 8;item sword;game assetLoadError g;json {\"type\":\"x\"}");
    EXPECT_EQ(Eval("sameCurrency and noItem and gotItem"), "true");
    // "3" comes from the currency delegate. "new" is the token that RefreshUserDataTokens took
    // from the account delegate into the user data.
    EXPECT_EQ(Eval("gold .. token"), "3new");
    // The assetLoadError message passed through CallGame also changed the facade's own record of
    // group "g".
    EXPECT_EQ(Eval("t:GetStatus('g')"), "资源尚未准备好，请稍后再来~~(Error:Asset Failed)");
}

}  // namespace
