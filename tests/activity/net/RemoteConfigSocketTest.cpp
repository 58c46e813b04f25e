// The configuration request against kiv-broker on the engine's clock: the request packet, five
// silent attempts ending in one report pair and one error configuration at about 50 seconds, a
// "ret" of "0" or 1, frames that answer no pending request, and an undecodable answer after the
// close.
#include "activity/ErrorCode.h"
#include "activity/RemoteConfig.h"
#include "activity/RemoteConfigBrokerSocket.h"
#include "activity/UserData.h"
#include "engine/SceneObject.h"
#include "kiv-broker/Broker.h"
#include "NetTestSupport.h"

namespace activity_net_test {

using kivbroker::Broker;
using kivbroker::Json;

// Runs a RemoteConfigBrokerSocket against a local broker and collects what comes out on both
// sides: delivered configurations in configs, reports in reports. Load starts the request, and the
// tests then step the engine's clock by hand to use up attempts of 10 seconds each. Replies arrive
// in real time, so waits run frames of 0.001: five real seconds at 2 ms a frame add at most about
// 2.5 engine seconds and cannot end an attempt by themselves.
class RemoteConfigSocket : public NetTest {
protected:
    // The base set-up resets the module, so the delegates are installed only after it.
    void SetUp() override {
        NetTest::SetUp();
        user = std::make_shared<UserData>();
        user->set_sOpenId("open-1");
        user->set_sAppId("app-9");
        user->set_sAccessToken("token-secret");
        user->set_sGameVer("3.2");
        DelegateAggregator::SetGetUserDataDelegate([this] { return user; });
        // The delegate's order is text, id, type, while Reported holds id, type, text.
        DelegateAggregator::SetReportDelegate(
            [this](const std::string& text, int id, int type) { reports.push_back({id, type, text}); });
        socket = engine::SceneObject::Create("config")->AddComponent<RemoteConfigBrokerSocket>();
        socket->SetHost("127.0.0.1");
        socket->SetPort(broker.Port());
    }
    // The callback appends, so a second delivery would show as a size of 2 rather than replace the
    // first.
    void Load() {
        socket->LoadRemoteConfig(user, [this](std::shared_ptr<RemoteConfig> c) { configs.push_back(std::move(c)); });
    }
    // The broker's reply around a configuration enciphered by its own code.
    static std::string Key() { return TessalySettings::Deployment().teaKey; }
    static Json Reply(const Json& ret, const std::string& configText) {
        return Broker::RemoteConfigReply(configText, Key(), ret, 0);
    }
    // The size is spliced in as raw JSON: the default gives "size":5, a number, while "\"5\""
    // gives "size":"5", a text.
    static std::string GoodConfig(const char* size = "5") {
        return std::string(R"({"id":7,"totalSwitch":1,"ip":"b.test","port":9,"cap_ip1":"1","cap_ip2":"2",)") +
               R"("sourcelist":{"count":1,"list":[{"url":"http://c.test/a.zip","luacmd5":"m","size":)" + size +
               R"(}]},"dependency":"g:a.zip"})";
    }
    struct Reported {
        int id, type;
        std::string text;
    };

    // Constructed before SetUp runs, which needs its port, and destroyed only after TearDown has
    // removed the components.
    Broker broker;
    std::shared_ptr<UserData> user;
    RemoteConfigBrokerSocket* socket = nullptr;
    std::vector<std::shared_ptr<RemoteConfig>> configs;
    std::vector<Reported> reports;
};

TEST_F(RemoteConfigSocket, FiveSilentAttemptsEndInOneReportPairAndOneErrorConfiguration) {
    broker.SetSilent(true);
    // Debug lines must be written here, or the search for the token at the end would have no
    // request line to look at.
    TessalySettings::IsDebug = true;
    Load();
    ASSERT_TRUE(FramesUntil([&] { return !broker.Packets().empty(); }, 0.001));
    const Json request = broker.Packets()[0].packet;
    EXPECT_EQ(request["cmd_id"], 7000);
    EXPECT_EQ(request["seq_id"], 0);
    const std::string text = request["body"].get<std::string>();
    // The body is compared as text, not parsed, so key order and blanks are checked too.
    EXPECT_TRUE(text.starts_with(R"({"head":{"seq_id":"0","cmd_id":"10014","msg_type":"1","sdk_version":"",)"
                                 R"("game_app_id":"app-9","channel_id":"")"))
        << text;
    EXPECT_NE(text.find(R"("access_token":"token-secret","acc_type":""}, "body":{"luaversion":"","gameappversion":"3.2"}})"),
              std::string::npos)
        << text;
    // Retry() counts repeats, not attempts: 1 during the second attempt, 4 during the fifth.
    for (int attempt = 2; attempt <= 5; ++attempt) {
        Frame(10.0);
        Frame(0.001);
        EXPECT_EQ(socket->Retry(), attempt - 1);
        EXPECT_TRUE(broker.WaitForConnections(attempt)) << attempt;
        // The new connection must stand before the clock jumps again, or the next 10 seconds would
        // fall on an attempt still connecting.
        ASSERT_TRUE(FramesUntil([&] { return socket->State() == SocketState::Success; }, 0.001));
    }
    Frame(9.5);
    EXPECT_TRUE(configs.empty());
    Frame(0.6);
    Frames(3, 0.001);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_TRUE(configs[0]->IsError);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, ErrorCode::CGI_TIMEOUT);
    EXPECT_EQ(reports[0].type, 0);
    EXPECT_EQ(reports[1].id, ErrorCode::CGI_TIMEOUT_DETAIL);
    EXPECT_EQ(reports[1].type, 2);
    EXPECT_TRUE(reports[0].text.starts_with("请求Cgi数据失败，且超过最大重试次数, Host:127.0.0.1, Address:127.0.0.1:"));
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
    // Time for six more attempts passes without another delivery or a sixth connection.
    Frame(60.0);
    EXPECT_EQ(configs.size(), 1u);
    EXPECT_EQ(broker.ConnectionCount(), 5);
    // Debug lines show the request without its token.
    std::lock_guard lock(logMutex);
    for (const auto& [level, line] : lines) EXPECT_EQ(line.find("token-secret"), std::string::npos) << line;
}

// A numeric ret of 1 is reported but neither delivers nor closes: the connection stays up until
// the attempt's 10 seconds run out. The same configuration with the text "0" is then accepted by
// the second attempt.
TEST_F(RemoteConfigSocket, RetTextZeroSucceedsOnceAndRetOneKeepsWaiting) {
    broker.SetRemoteConfig(GoodConfig(), Key(), 1);
    Load();
    ASSERT_TRUE(FramesUntil([&] { return reports.size() >= 2; }, 0.001));
    EXPECT_EQ(reports[0].id, ErrorCode::CGI_CONTENT_ERROR);
    EXPECT_TRUE(reports[0].text.starts_with("收到RemoteConfigBroker错误回包: "));
    EXPECT_TRUE(configs.empty());
    EXPECT_EQ(socket->State(), SocketState::Success);

    // The next attempt's reply is taken; a further frame on the same connection is not.
    broker.SetRemoteConfig(GoodConfig(), Key(), "0");
    Frame(10.0);
    ASSERT_TRUE(FramesUntil([&] { return !configs.empty(); }, 0.001));
    EXPECT_FALSE(configs[0]->IsError);
    EXPECT_EQ(configs[0]->ruleId, 7);
    // Compares pointers: the socket keeps the very object it delivered.
    EXPECT_EQ(socket->Received(), configs[0]);
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
    Frame(60.0);
    EXPECT_EQ(configs.size(), 1u);
}

TEST_F(RemoteConfigSocket, FramesThatAnswerNoPendingRequestAreDropped) {
    // Silence keeps the broker from answering by itself, so the pushed reply is the only frame.
    broker.SetSilent(true);
    // Connected without a request: a reply pushed now is unasked.
    socket->Connect("127.0.0.1", broker.Port(), {});
    ASSERT_TRUE(FramesUntil([&] { return socket->State() == SocketState::Success; }, 0.001));
    ASSERT_TRUE(broker.WaitForConnections(1));
    ASSERT_TRUE(broker.SendPacket(Reply(0, GoodConfig())));
    // Gives the bytes real time to arrive, since the three frames after it do not wait for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Frames(3, 0.001);
    EXPECT_TRUE(configs.empty());
    EXPECT_EQ(socket->Received(), nullptr);
    // The log line proves the reply was read and refused; empty configs alone would also fit a
    // reply that had not arrived.
    EXPECT_FALSE(Lines(Logger::WARNING, "dropped").empty());
}

// Only the size differs from the configuration accepted above: as the text "5" it makes decoding
// fail. The caller still gets exactly one configuration, marked as an error, and no further
// attempt follows.
TEST_F(RemoteConfigSocket, AnUndecodableAnswerAfterTheCloseStillDeliversTheErrorConfiguration) {
    broker.SetRemoteConfig(GoodConfig("\"5\""), Key());
    Load();
    ASSERT_TRUE(FramesUntil([&] { return !configs.empty(); }, 0.001));
    EXPECT_TRUE(configs[0]->IsError);
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].id, ErrorCode::CGI_CONTENT_ERROR_DETAIL);
    EXPECT_TRUE(reports[1].text.starts_with("RemoteConfigBroker处理回包过程中发生异常："));
    Frame(60.0);
    EXPECT_EQ(configs.size(), 1u);
}

}  // namespace activity_net_test
