// The broker connection against kiv-broker: the packets and bodies in their key order and the
// shared counter, the heartbeat and dead rules on the engine's real-time clock, the back-off steps,
// the pause switch, pushes with their acknowledgement, the kick, a script call made while Failed,
// bad frames, and no token in the log.
#include "activity/BrokerSocket.h"
#include "activity/UserData.h"
#include "engine/SceneObject.h"
#include "kiv-broker/Broker.h"
#include "NetTestSupport.h"

namespace activity_net_test {

using kivbroker::Broker;
using kivbroker::Json;

// Fixture with a real broker on the local machine and one BrokerSocket component. Network traffic
// takes real time, while heartbeat, dead and back-off rules follow the engine clock that Frame
// moves. Tests therefore wait for packets in steps of 0.001 s, which hardly move that clock, and
// use large frames to reach a deadline. What the broker received is read through Sent, and what
// scripts would receive is collected in callbacks.
class BrokerConnection : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        auto user = std::make_shared<UserData>();
        user->set_sOpenId("open-1");
        user->set_sAppId("app-9");
        user->set_sArea("2");
        user->set_sPlatID("1");
        user->set_sPartition("30");
        user->set_sAccessToken("token-secret");
        user->set_sAcountType("qq");
        user->set_sRoleId("role-3");
        user->set_sSdkVersion("KRV-Android-1");
        // The lambda holds its own shared pointer, so the user data lives on after SetUp returns.
        DelegateAggregator::SetGetUserDataDelegate([user] { return user; });
        DelegateAggregator::SetExecuteLuaCallbackDelegate(
            [this](std::uint32_t callId, const std::string& text) { callbacks.emplace_back(callId, text); });
        // A null seq_id is filled in by the broker with the id of the request it answers; a script
        // call with id 77 gets 77 back. The answer must be set before a test connects, because the
        // login goes out with the connection.
        broker.SetAnswer(1001, Json{{"type", 2}, {"cmd_id", 1001}, {"seq_id", nullptr}, {"body", ""}});
        socket = engine::SceneObject::Create("broker")->AddComponent<BrokerSocket>();
        // With the random part at 0, a back-off wait is exactly its base. The back-off test puts
        // its own function in place of this one.
        socket->SetRandomForTesting([](std::int32_t) { return 0; });
    }
    // Connects and waits for the login answer to start the heartbeat.
    void LoggedIn() {
        socket->Connect("127.0.0.1", broker.Port(), {});
        // The heartbeat starts on the login answer, so seeing it run proves the whole login
        // exchange. A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(FramesUntil([&] { return socket->HeartbeatRunning(); }, 0.001));
    }
    // Packets with this command, as the broker got them.
    std::vector<Json> Sent(std::int64_t cmd) {
        std::vector<Json> found;
        for (const auto& p : broker.Packets()) {
            if (p.packet["cmd_id"] == cmd) found.push_back(p.packet);
        }
        return found;
    }
    bool WaitSent(std::int64_t cmd, std::size_t count) {
        // At least this many, since further packets may arrive between two looks.
        return FramesUntil([&] { return Sent(cmd).size() >= count; }, 0.001);
    }
    void Push(const Json& frame) {
        ASSERT_TRUE(broker.SendPacket(frame));
        // The sleep gives the bytes real time to reach the socket, and the one short frame after
        // it lets the component handle them. Checks that follow a Push rely on both steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Frame(0.001);
    }
    static std::vector<std::string> Keys(const Json& object) {
        // Json keeps keys in the order of the text, so this list shows the order on the wire and
        // not a sorted one.
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.push_back(key);
        return keys;
    }

    Broker broker;
    BrokerSocket* socket = nullptr;
    std::vector<std::pair<std::uint32_t, std::string>> callbacks;
};

TEST_F(BrokerConnection, LoginHeartbeatAndScriptCallsShareTheWireFormat) {
    // Set before the login, because the last checks search the debug lines written for that login.
    TessalySettings::IsDebug = true;
    LoggedIn();
    const Json login = Sent(1001).at(0);
    EXPECT_EQ(Keys(login), (std::vector<std::string>{"seq_id", "cmd_id", "type", "from_ip", "process_id", "mod_id",
                                                     "version", "body", "app_id", "network_type", "send_timestamp",
                                                     "broker_vip"}));
    EXPECT_EQ(login["seq_id"], 0);
    EXPECT_EQ(login["type"], 1);
    EXPECT_EQ(login["mod_id"], 10);
    EXPECT_EQ(login["version"], "KRV-Android-1");
    EXPECT_EQ(login["from_ip"], TessalySettings::Deployment().fromIp);
    // The body is JSON text inside a string field, not a nested object. Comparing it as text also
    // fixes the order of its keys.
    EXPECT_EQ(login["body"], R"({"open_id":"open-1","app_id":"app-9","sarea":"2","splatid":"1","spartition":"30",)"
                             R"("access_token":"token-secret","acctype":"qq","sroleid":"role-3"})");

    // A script call keeps its own id and does not move the shared counter.
    broker.SetAnswer(9000, Json{{"type", 2}, {"cmd_id", 9000}, {"seq_id", nullptr}, {"body", "answer-text"}});
    // The 77 travels as the packet's seq_id and comes back as the call id, which is how an answer
    // finds its script callback.
    socket->Send(77, R"({"q":1})", BrokerSocket::C2S_ACTION, BrokerSocket::PUSH, 10);
    ASSERT_TRUE(FramesUntil([&] { return !callbacks.empty(); }, 0.001));
    EXPECT_EQ(callbacks[0], (std::pair<std::uint32_t, std::string>{77, "answer-text"}));
    EXPECT_EQ(Sent(9000).at(0)["body"], R"({"q":1})");

    Frame(30.0);
    ASSERT_TRUE(WaitSent(1002, 1));
    const Json heartbeat = Sent(1002)[0];
    // The login took 0 and the script call brought its own 77, so the shared counter gives 1 here.
    EXPECT_EQ(heartbeat["seq_id"], 1);
    EXPECT_EQ(heartbeat["body"], login["body"]);

    // Neither the packet lines nor the body lines give the token away.
    EXPECT_FALSE(Lines(Logger::DEBUG, "客户端请求, cmd_id = 1001(登录) 内容：").empty());
    EXPECT_FALSE(Lines(Logger::DEBUG, "\"access_token\":\"***\"").empty());
    // The list of log lines is shared, so the mutex is held while it is walked.
    std::lock_guard lock(logMutex);
    for (const auto& [level, line] : lines) EXPECT_EQ(line.find("token-secret"), std::string::npos) << line;
}

TEST_F(BrokerConnection, HeartbeatEveryThirtySecondsAndDeadFiveSecondsAfterAnUnansweredOne) {
    LoggedIn();
    Frame(29.9);
    // The clock stands at about 29.903 s after the login, still short of 30; the 0.2 s frame below
    // takes it past.
    Frames(3, 0.001);
    EXPECT_TRUE(Sent(1002).empty());
    Frame(0.2);
    ASSERT_TRUE(WaitSent(1002, 1));
    // Any response is a sign of life: an answer to a script call keeps the connection.
    broker.SetAnswer(9001, Json{{"type", 2}, {"cmd_id", 9001}, {"seq_id", nullptr}, {"body", Json::object()}});
    socket->Send(5, "{}", BrokerSocket::C2S_SOCIAL, BrokerSocket::PUSH, 10);
    ASSERT_TRUE(FramesUntil([&] { return !callbacks.empty(); }, 0.001));
    EXPECT_EQ(callbacks[0], (std::pair<std::uint32_t, std::string>{5, ""}));  // no string body
    // Six seconds is more than the 5 s limit, and no heartbeat answer has been set up. The
    // connection lives on because the script answer came after the heartbeat.
    Frame(6.0);
    EXPECT_TRUE(socket->HeartbeatRunning());

    // The next heartbeat goes unanswered: dead 5 seconds after it, and the first attempt is at once.
    Frame(24.0);
    ASSERT_TRUE(WaitSent(1002, 2));
    // Taken before the connection is given up, so that one more than this number means a new
    // connection.
    const int connections = broker.ConnectionCount();
    // 4.9 s stays under the limit and the next 0.2 s makes 5.1 s. One more short frame then lets
    // the reconnect routine make its first attempt.
    Frame(4.9);
    EXPECT_TRUE(socket->HeartbeatRunning());
    Frame(0.2);
    Frame(0.001);
    EXPECT_FALSE(socket->HeartbeatRunning());
    EXPECT_TRUE(socket->ReconnectRunning());
    EXPECT_TRUE(broker.WaitForConnections(connections + 1));
    // The new connection logs in again and its answer ends the reconnect state.
    ASSERT_TRUE(FramesUntil([&] { return socket->HeartbeatRunning(); }, 0.001));
    EXPECT_FALSE(socket->ReconnectRunning());
    EXPECT_EQ(Sent(1001).size(), 2u);
}

TEST_F(BrokerConnection, BackOffStepsThroughEightToSixtyFourAndTheRandomPartIsDrawnEachFrame) {
    std::vector<std::int32_t> bases;
    socket->SetRandomForTesting([&bases](std::int32_t base) {
        // The function is called again in each frame of a wait, so a base is noted only when it
        // differs from the last one. The second 8 and 16 still appear, because other bases lie
        // between.
        if (bases.empty() || bases.back() != base) bases.push_back(base);
        // Half the base as the random part makes the expected waits easy to tell: 8 gives 12 s, 16
        // gives 24 s, 64 gives 96 s.
        return base / 2;
    });
    LoggedIn();
    broker.ClearAnswer(1001);  // later logins stay unanswered: every attempt is followed by the next
    // From here on the broker stays quiet, so the next heartbeat goes unanswered and the 5 s rule
    // starts the reconnect.
    broker.SetSilent(true);
    Frame(30.0);
    ASSERT_TRUE(WaitSent(1002, 1));
    Frame(5.0);
    Frame(0.001);
    ASSERT_TRUE(socket->ReconnectRunning());

    // The gaps between attempts, in one-second frames: each waits until base + r has passed.
    std::vector<double> gaps;
    double last = engine::Time::realtimeSinceStartup();
    int retry = socket->RetryCount();
    EXPECT_EQ(retry, 1);  // made in the first frame
    // The four waits add up to 24 + 48 + 96 + 12 = 180 s. A fifth would need 24 s more and end at
    // 204 s or later, so 200 s gives exactly four gaps.
    for (int second = 1; second <= 200; ++second) {
        Frame(1.0);
        // Compared with != rather than >, so an attempt is noticed even if the count goes down.
        if (socket->RetryCount() != retry) {
            retry = socket->RetryCount();
            gaps.push_back(engine::Time::realtimeSinceStartup() - last);
            last = engine::Time::realtimeSinceStartup();
        }
    }
    // The list starts at 16 and not at 8, because the first attempt had no wait before it. After
    // 64 the steps begin again at 8.
    const std::vector<double> thresholds = {16 + 8, 32 + 16, 64 + 32, 8 + 4};
    ASSERT_EQ(gaps.size(), thresholds.size());
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], thresholds[i] - 1e-6) << i;
        // Attempts can only be seen at the end of a one-second frame, hence up to 1 s over the
        // threshold; 1e-6 covers rounding.
        EXPECT_LE(gaps[i], thresholds[i] + 1.0 + 1e-6) << i;
    }
    // The last 16 belongs to a wait that was still running when the loop ended, so it has no gap
    // of its own.
    EXPECT_EQ(bases, (std::vector<std::int32_t>{8, 16, 32, 64, 8, 16}));
}

TEST_F(BrokerConnection, PausedSendingSendsNoHeartbeatAndNeverDeclaresTheConnectionDead) {
    LoggedIn();
    TessalySettings::PauseSocketSending = true;
    // Twice 30 s and then 6 s: each pair would otherwise cover a heartbeat falling due and the 5 s
    // limit after it.
    Frame(30.0);
    Frame(6.0);
    Frame(30.0);
    Frame(6.0);
    EXPECT_TRUE(socket->HeartbeatRunning());
    EXPECT_FALSE(socket->ReconnectRunning());
    TessalySettings::PauseSocketSending = false;
    Frames(5, 0.001);
    // Heartbeats skipped during the pause are not sent afterwards; the next one waits for its own
    // time.
    EXPECT_TRUE(Sent(1002).empty());
}

TEST_F(BrokerConnection, PushesReachScriptsAndAreAcknowledgedAndAKickStopsEverything) {
    LoggedIn();
    const std::string first = R"({"type":1,"cmd_id":1003,"seq_id":41,"body":{"a":1,"b":"x"}})";
    Push(Json::parse(first));
    ASSERT_TRUE(WaitSent(1003, 1));
    ASSERT_EQ(callbacks.size(), 1u);
    // A push answers no script call, so it is delivered under call id 0, with the whole packet as
    // its text.
    EXPECT_EQ(callbacks[0].first, 0u);
    EXPECT_EQ(Json::parse(callbacks[0].second), Json::parse(first));
    const Json ack = Sent(1003)[0];
    // The acknowledgement takes the next number of the shared counter, not the 41 of the push it
    // confirms.
    EXPECT_EQ(ack["seq_id"], 1);  // the login took 0
    EXPECT_EQ(ack["type"], 2);
    EXPECT_EQ(ack["mod_id"], 9000);
    // The push's body is turned into text and put into resp, and the whole answer is text again.
    // This is why the inner quotes are escaped.
    EXPECT_EQ(ack["body"], R"({"ret":0,"err_msg":"","resp":"{\"a\":1,\"b\":\"x\"}"})");

    // A push without an object body is acknowledged with empty text; the first push stays.
    Push(Json{{"type", 1}, {"cmd_id", 1003}, {"seq_id", 42}, {"body", "plain"}});
    ASSERT_TRUE(WaitSent(1003, 2));
    EXPECT_EQ(Sent(1003)[1]["body"], R"({"ret":0,"err_msg":"","resp":""})");
    // The full first packet is kept, and later pushes do not replace it. The kick below clears it.
    EXPECT_EQ(Json::parse(socket->GetFirstPushMessage()), Json::parse(first));

    const int connections = broker.ConnectionCount();
    Push(Json{{"type", 1}, {"cmd_id", 1004}, {"seq_id", 43}, {"body", Json::object()}});
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
    EXPECT_FALSE(socket->HeartbeatRunning());
    EXPECT_FALSE(socket->ReconnectRunning());
    EXPECT_EQ(socket->GetFirstPushMessage(), "");
    // Long enough for a heartbeat, the dead rule and the first back-off waits, had any of them
    // survived the kick. The unchanged connection count shows that none did.
    Frame(100.0);
    Frames(5, 0.001);
    EXPECT_EQ(broker.ConnectionCount(), connections);
    EXPECT_EQ(socket->State(), SocketState::Disconnect);
}

TEST_F(BrokerConnection, BadFramesAreLoggedAndDroppedAndTheConnectionStays) {
    LoggedIn();
    struct Case {
        std::vector<std::uint8_t> bytes;
        int level;
        std::string line;
    };
    // The cases fail one stage later as they go on. The first two give no usable text. The next
    // two are valid JSON but not a packet: one is an array, the other has no seq_id. The last two
    // pass that check and fail while being handled, one without a body and one with a text as its
    // type.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, Logger::ERROR, "收到Broker的返回内容为空或解压失败"},
        {Broker::MakeBadFrame(kivbroker::BadFrame::Garbage), Logger::ERROR, "收到Broker的返回内容为空或解压失败"},
        {Broker::Frame("[1,2]"), Logger::ERROR, "收到Broker错误回包"},
        {Broker::Frame(R"({"type":2,"cmd_id":9000})"), Logger::ERROR, "收到Broker错误回包"},
        {Broker::Frame(R"({"type":2,"cmd_id":9000,"seq_id":3})"), Logger::ERROR, "Broker处理回包过程中发生异常: "},
        {Broker::Frame(R"({"type":"two","cmd_id":9000,"seq_id":3,"body":""})"), Logger::ERROR,
         "Broker处理回包过程中发生异常: "},
    };
    for (const Case& c : cases) {
        // Several cases share the same log text, so the test waits for the number of such lines to
        // grow rather than for one to exist.
        const std::size_t before = Lines(c.level, c.line).size();
        ASSERT_TRUE(broker.SendRaw(c.bytes));
        EXPECT_TRUE(FramesUntil([&] { return Lines(c.level, c.line).size() > before; }, 0.001)) << c.line;
    }
    EXPECT_TRUE(callbacks.empty());
    EXPECT_EQ(socket->State(), SocketState::Success);
    // A good packet after all the bad ones still arrives, so the reader has not lost its place in
    // the stream.
    Push(Json{{"type", 2}, {"cmd_id", 9002}, {"seq_id", 8}, {"body", "ok"}});
    EXPECT_TRUE(FramesUntil([&] { return !callbacks.empty(); }, 0.001));
}

TEST_F(BrokerConnection, AScriptCallWhileFailedReconnectsAndGoesOutBeforeTheLogin) {
    std::uint16_t port = 0;
    {
        // This broker exists just to obtain a port. When the scope ends nobody listens there, and
        // the connect below fails.
        Broker gone;
        port = gone.Port();
    }
    socket->Connect("127.0.0.1", port, {});
    ASSERT_TRUE(FramesUntil([&] { return socket->State() == SocketState::Failed; }, 0.001));
    EXPECT_FALSE(socket->ReconnectRunning());  // a failed first connect does not start the routine

    // Listens on the same port, so the reconnect can use the address the socket already has.
    Broker back(port);
    socket->Send(12, R"({"s":1})", BrokerSocket::C2S_FEED, BrokerSocket::PUSH, 10);
    // Two packets are needed to see the order: the waiting script call goes first with its own id
    // 12, and the login follows.
    ASSERT_TRUE(FramesUntil([&] { return back.Packets().size() >= 2; }, 0.001));
    const auto packets = back.Packets();
    EXPECT_EQ(packets[0].packet["cmd_id"], 9002);
    EXPECT_EQ(packets[0].packet["seq_id"], 12);
    EXPECT_EQ(packets[1].packet["cmd_id"], 1001);
}

TEST_F(BrokerConnection, NothingIsSentWithoutAnOpenId) {
    // Replaces the user from SetUp with one whose fields were not set. The connection itself still
    // succeeds; what is missing is the login and the script call.
    DelegateAggregator::SetGetUserDataDelegate([] { return std::make_shared<UserData>(); });
    socket->Connect("127.0.0.1", broker.Port(), {});
    ASSERT_TRUE(FramesUntil([&] { return socket->State() == SocketState::Success; }, 0.001));
    socket->Send(1, "{}", BrokerSocket::C2S_ACTION, BrokerSocket::PUSH, 10);
    Frames(10, 0.001);
    // An absence can't be waited for, so the frames give the socket its chance to send and the
    // sleep gives a packet time to reach the broker.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(broker.Packets().empty());
}

// GetCmdDesc is static, so no broker or fixture is needed. Type 1 reads as a request and other
// types as a response, as the 3 in the last row shows; that row also covers a command without a
// name of its own.
TEST(BrokerCommandText, NamesEachCommandAndDirection) {
    const std::vector<std::tuple<int, int, std::string>> table = {
        {1001, 1, "请求, cmd_id = 1001(登录)"},     {1002, 2, "响应, cmd_id = 1002(心跳)"},
        {1003, 1, "请求, cmd_id = 1003(后台推送)"}, {1004, 1, "请求, cmd_id = 1004(踢下线)"},
        {9000, 2, "响应, cmd_id = 9000(拉取活动)"}, {9001, 1, "请求, cmd_id = 9001(社区)"},
        {9002, 2, "响应, cmd_id = 9002(Feed流)"},   {5001, 1, "请求, cmd_id = 5001(经分上报)"},
        {7, 3, "响应, cmd_id = 7(未知命令)"},
    };
    for (const auto& [cmd, type, text] : table) EXPECT_EQ(BrokerSocket::GetCmdDesc(cmd, type), text);
}

}  // namespace activity_net_test
