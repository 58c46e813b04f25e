// KCP connections end to end: the socket manager's type 10 (and a KCP client of its own where a
// test needs to look inside) against the loopback battle server, directly or through a lossy
// relay.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/KcpClient.h"
#include "net/KcpConnector.h"
#include "net/KcpLogCapture.h"
#include "net/UdpManager.h"
#include "net/kcp/BattleServer.h"
#include "net/tcp/TcpTestSupport.h"

using namespace Framework;
using kcptest::BattleServer;
using kcptest::Bytes;
using kcptest::ServerFrame;
using kcptest::ServerOptions;

namespace {

constexpr int kType = SocketType::BATTLE;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class KcpSocketTest : public kivtest::SocketTest {
protected:
    void SetUp() override {
        kivtest::SocketTest::SetUp();
        KcpConnector::SetDeadline(std::chrono::milliseconds(400));
    }
    void TearDown() override {
        kivtest::SocketTest::TearDown();
        KcpConnector::SetDeadline(KcpConnector::kDefaultDeadline);
    }

    void WatchCallbacks(int type = kType) {
        mgr->SetConnectCallback(type, [this](int t, bool ok) { connects.push_back({t, ok}); });
        mgr->SetDisConnectCallback(type, [this](int t) { disconnects.push_back(t); });
    }
    // Connects type 10 to `ip`:`port` and waits for the connect callback.
    void ConnectKcp(const std::string& ip, int port) {
        WatchCallbacks();
        ASSERT_TRUE(mgr->BeginConnect(ip, port, kType));
        EXPECT_EQ(mgr->GetStatus(kType), SocketStatus::Connecting);
        ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }));
        ASSERT_EQ(connects.back(), (std::pair<int, bool>{kType, true}));
        EXPECT_EQ(mgr->GetStatus(kType), SocketStatus::Connected);
        EXPECT_TRUE(mgr->IsConnected(kType));
    }
    void ConnectKcp(BattleServer& server) { ConnectKcp(server.ip(), server.port()); }
};

}  // namespace

TEST_F(KcpSocketTest, ExchangesMessagesBothWays) {
    ServerOptions options;
    options.echo = true;
    BattleServer server(options);
    ConnectKcp(server);

    mgr->SendProtoMsg(3, 7, Text("first"), kType);
    mgr->SendSysMsg(3, 8, Text("second"), kType);
    mgr->SendEmptyMsg(4, 9, kType);
    ASSERT_TRUE(kcptest::WaitUntil([&] { return server.ReceivedCount() == 3; }));
    auto got = server.Received();
    EXPECT_EQ(got[0].seqNo, 0);
    EXPECT_EQ(got[2].seqNo, 2);
    EXPECT_EQ(got[1].upTag, 1);
    EXPECT_EQ(got[1].size, 9 + 6);
    EXPECT_EQ(got[1].body, Text("second"));
    EXPECT_TRUE(got[2].body.empty());

    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 3; }));
    EXPECT_EQ(handler->got[0].extId, 3);
    EXPECT_EQ(handler->got[0].cmd, 7);
    EXPECT_EQ(handler->got[0].body, Text("first"));
    EXPECT_EQ(handler->got[1].body, Text("second"));
    EXPECT_TRUE(handler->got[2].body.empty());
    EXPECT_EQ(handler->got[2].type, kType);

    // Header fields, a message that is only a header, one too short to be a message (dropped),
    // and a handler that raises: logged, and the next message is still handed over.
    KcpLogCapture kcpLog;
    handler->onMessage = [](const kivtest::Received& r) {
        if (r.cmd == 66) throw std::runtime_error("script failed");
    };
    server.Push(ServerFrame(-2, 5, Text("x"), -300, 9));
    server.Push(Bytes(11, 1));
    server.Push(ServerFrame(1, 66, {}));
    server.Push(ServerFrame(1, 2, {}));
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 6; }));
    EXPECT_EQ(handler->got[3].extId, -2);
    EXPECT_EQ(handler->got[3].resultCode, -300);
    EXPECT_EQ(handler->got[3].downTag, 9);
    EXPECT_EQ(handler->got[4].cmd, 66);
    EXPECT_EQ(handler->got[5].cmd, 2);
    EXPECT_TRUE(handler->got[5].body.empty());
    int errors = 0;
    for (const auto& line : kcpLog.Take()) errors += line.text == "ProcessReceiveQueue error: script failed";
    EXPECT_EQ(errors, 1);
}

TEST_F(KcpSocketTest, ServerCloseIsReportedOnTheNextFrame) {
    BattleServer server;
    ConnectKcp(server);
    server.SendClose();
    ASSERT_TRUE(kcptest::WaitUntil([&] { return !mgr->IsConnected(kType); }));
    EXPECT_EQ(mgr->GetStatus(kType), SocketStatus::Connected);
    EXPECT_TRUE(disconnects.empty());
    Frame(0);
    EXPECT_EQ(disconnects, std::vector<int>{kType});
    EXPECT_EQ(mgr->GetStatus(kType), SocketStatus::DisConnect);
    Frame(0);
    EXPECT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(server.CloseDatagramsSeen(), 0);
}

TEST_F(KcpSocketTest, LocalDisConnectSendsOneCloseDatagram) {
    BattleServer server;
    ConnectKcp(server);
    mgr->DisConnect(kType);
    EXPECT_FALSE(mgr->IsConnected(kType));
    EXPECT_EQ(mgr->GetStatus(kType), SocketStatus::DisConnect);
    ASSERT_TRUE(kcptest::WaitUntil([&] { return server.CloseDatagramsSeen() == 1; }));
    mgr->DisConnect(kType);
    for (int i = 0; i < 5; ++i) Frame(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.CloseDatagramsSeen(), 1);
    EXPECT_TRUE(disconnects.empty());
    mgr->SendProtoMsg(1, 1, Text("dropped"), kType);
    EXPECT_EQ(server.ReceivedCount(), 0u);
}

// A handshake that fails is reported once on a frame; the socket type can then connect again.
struct FailedConnectCase {
    const char* name;
    ServerOptions options;
    bool useHostName;
    friend void PrintTo(const FailedConnectCase& c, std::ostream* os) { *os << c.name; }
};

class KcpFailedConnect : public KcpSocketTest, public ::testing::WithParamInterface<FailedConnectCase> {};

TEST_P(KcpFailedConnect, IsReportedAndTheTypeCanConnectAgain) {
    BattleServer failing(GetParam().options);
    WatchCallbacks();
    ASSERT_TRUE(mgr->BeginConnect(GetParam().useHostName ? "localhost" : failing.ip(), failing.port(), kType));
    if (GetParam().options.silent) {
        EXPECT_FALSE(mgr->BeginConnect(failing.ip(), failing.port(), kType));
    }
    ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }));
    EXPECT_EQ(connects, (std::vector<std::pair<int, bool>>{{kType, false}}));
    EXPECT_EQ(mgr->GetStatus(kType), SocketStatus::DisConnect);
    EXPECT_FALSE(mgr->IsConnected(kType));

    BattleServer working;
    connects.clear();
    ConnectKcp(working);
}

INSTANTIATE_TEST_SUITE_P(Handshakes, KcpFailedConnect,
                         ::testing::Values(FailedConnectCase{"SilentServer", kcptest::Silent(), false},
                                           FailedConnectCase{"AnswerWithoutId", kcptest::Answer({71}), false},
                                           FailedConnectCase{"Refused", kcptest::Refusing(), false},
                                           FailedConnectCase{"HostName", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// 10% loss each way and reordering between client and server: every message arrives once and in
// order, in both directions.
TEST_F(KcpSocketTest, LossyRelayDeliversEveryMessageInOrder) {
    BattleServer server;
    kcptest::LossyRelay relay(server.port(), 0.10, 20);
    ConnectKcp(relay.ip(), relay.port());

    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        Bytes body = Text("up-" + std::to_string(i));
        body.resize(body.size() + static_cast<std::size_t>(i * 13 % 3000), static_cast<std::uint8_t>(i));
        mgr->SendProtoMsg(1, 1, body, kType);
        server.Push(ServerFrame(2, 2, Text("down-" + std::to_string(i))));
        if (i % 20 == 0) Frame(0);
    }
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == kCount && server.ReceivedCount() == kCount; }, 30000))
        << handler->got.size() << " down, " << server.ReceivedCount() << " up";
    auto up = server.Received();
    for (int i = 0; i < kCount; ++i) {
        std::string prefix = "up-" + std::to_string(i);
        ASSERT_EQ(up[i].seqNo, i);
        ASSERT_EQ(std::string(up[i].body.begin(), up[i].body.begin() + static_cast<long>(prefix.size())), prefix);
        ASSERT_EQ(up[i].body.size(), prefix.size() + static_cast<std::size_t>(i * 13 % 3000));
        ASSERT_EQ(handler->got[i].body, Text("down-" + std::to_string(i)));
    }
    EXPECT_GT(relay.Dropped(), 0);
    EXPECT_GT(relay.Reordered(), 0);
    EXPECT_TRUE(mgr->IsConnected(kType));
}

// The largest message the connection sends is 255 segments of 1376 bytes; one byte more is
// refused with an error line instead of vanishing.
TEST_F(KcpSocketTest, OversizedPacketIsLoggedAndNotSent) {
    BattleServer server;
    ConnectKcp(server);
    KcpLogCapture kcpLog;
    constexpr std::size_t kLargest = 255 * 1376 - 13;
    mgr->SendProtoMsg(1, 1, Bytes(kLargest + 1, 7), kType);
    mgr->SendProtoMsg(1, 2, Bytes(kLargest, 8), kType);
    ASSERT_TRUE(kcptest::WaitUntil([&] { return server.ReceivedCount() == 1; }, 10000));
    auto got = server.Received();
    EXPECT_EQ(got[0].cmd, 2);
    EXPECT_EQ(got[0].body.size(), kLargest);
    EXPECT_EQ(got[0].seqNo, 1);  // the refused packet still took its sequence number

    int errors = 0;
    for (const auto& line : kcpLog.Take()) {
        if (line.severity == KcpLogger::Severity::Error && line.text.find(std::to_string(kLargest + 14)) != std::string::npos) ++errors;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(mgr->IsConnected(kType));
}

// The server may push on the new conversation the moment it has the confirmation; that datagram
// can reach the handshake's transport together with the acknowledgement.
TEST_F(KcpSocketTest, PushRightAfterTheConfirmationIsDelivered) {
    for (int round = 0; round < 5; ++round) {
        ServerOptions options;
        options.pushOnConnect = ServerFrame(5, 5, Text("welcome"));
        BattleServer server(options);
        connects.clear();
        handler->got.clear();
        ConnectKcp(server);
        ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 1; }));
        EXPECT_EQ(handler->got[0].body, Text("welcome"));
        mgr->DisConnect(kType);
    }
}

// A late copy of the handshake answer (a duplicating link, or the server retransmitting because
// it missed the acknowledgement) reaches the live connection's socket: it is ignored, and the
// connection goes on both ways.
TEST_F(KcpSocketTest, ARepeatedHandshakeAnswerLeavesTheConnectionUp) {
    ServerOptions options;
    options.echo = true;
    BattleServer server(options);
    ConnectKcp(server);
    const int before = server.DatagramsSeen();
    for (int i = 0; i < 3; ++i) {
        server.ResendAnswer();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 3; ++i) Frame(0);
    EXPECT_TRUE(mgr->IsConnected(kType));
    EXPECT_TRUE(disconnects.empty());

    mgr->SendProtoMsg(1, 2, Text("still here"), kType);
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 1; }));
    EXPECT_EQ(handler->got[0].body, Text("still here"));
    EXPECT_GT(server.DatagramsSeen(), before);
    EXPECT_EQ(server.CloseDatagramsSeen(), 0);
}

// BeginConnect on a live connection ends it first: the old server hears the close, the new
// attempt connects, and messages go to the new server only.
TEST_F(KcpSocketTest, BeginConnectOnALiveConnectionEndsItFirst) {
    BattleServer first;
    ConnectKcp(first);
    ServerOptions options;
    options.conv = 0x0a0b0c0d;
    BattleServer second(options);
    connects.clear();
    ConnectKcp(second);
    ASSERT_TRUE(kcptest::WaitUntil([&] { return first.CloseDatagramsSeen() == 1; }));
    EXPECT_TRUE(disconnects.empty());

    mgr->SendProtoMsg(1, 3, Text("to the second"), kType);
    ASSERT_TRUE(kcptest::WaitUntil([&] { return second.ReceivedCount() == 1; }));
    EXPECT_EQ(second.Received()[0].body, Text("to the second"));
    const auto sentToFirst = first.DatagramsSeen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) Frame(0);
    EXPECT_EQ(first.DatagramsSeen(), sentToFirst);  // nothing retransmitted to the old server
    EXPECT_EQ(first.ReceivedCount(), 0u);
    EXPECT_TRUE(mgr->IsConnected(kType));
}

// A script that disconnects while it handles a message: the rest of the frame's messages are
// discarded with the connection, and nothing waits on the connection's thread meanwhile.
TEST_F(KcpSocketTest, DisConnectFromTheMessageHandler) {
    BattleServer server;
    ConnectKcp(server);
    for (int i = 0; i < 3; ++i) server.Push(ServerFrame(1, static_cast<std::uint8_t>(i), {}));
    handler->onMessage = [this](const kivtest::Received&) { mgr->DisConnect(kType); };
    ASSERT_TRUE(PumpUntil([&] { return !handler->got.empty(); }));
    for (int i = 0; i < 3; ++i) Frame(0);
    EXPECT_EQ(handler->got.size(), 1u);
    EXPECT_FALSE(mgr->IsConnected(kType));
    EXPECT_TRUE(kcptest::WaitUntil([&] { return server.CloseDatagramsSeen() == 1; }));
    EXPECT_TRUE(disconnects.empty());
}

// The per-frame budget is SocketMgr.Throughput when the connection is built; below 1 means all.
class KcpThroughput : public KcpSocketTest, public ::testing::WithParamInterface<int> {};

TEST_P(KcpThroughput, HandsOverTheBudgetPerFrame) {
    constexpr int kOwnType = 30;
    BattleServer server;
    mgr->Throughput = GetParam();
    std::vector<int> order;
    KcpClient client(kOwnType, [&](IMsgPacket& p, int type) {
        EXPECT_EQ(type, kOwnType);
        order.push_back(p.Cmd());
    });
    bool connected = false;
    client.SetConnectCallback([&](int, bool ok) { connected = ok; });
    ASSERT_TRUE(client.BeginConnect(server.ip(), server.port()));
    ASSERT_TRUE(kcptest::WaitUntil([&] {
        client.Update();
        return connected;
    }));
    mgr->Throughput = 1000;  // later changes do not reach the connection

    for (int i = 0; i < 10; ++i) server.Push(ServerFrame(1, static_cast<std::uint8_t>(i), {}));
    ASSERT_TRUE(kcptest::WaitUntil([&] { return client.Handler()->PendingCount() == 10; }));
    std::vector<std::size_t> perFrame;
    while (order.size() < 10 && perFrame.size() < 20) {
        std::size_t before = order.size();
        client.Update();
        perFrame.push_back(order.size() - before);
    }
    std::vector<std::size_t> expected = GetParam() >= 1 ? std::vector<std::size_t>{3, 3, 3, 1} : std::vector<std::size_t>{10};
    EXPECT_EQ(perFrame, expected);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    client.DisConnect();
}

INSTANTIATE_TEST_SUITE_P(Budgets, KcpThroughput, ::testing::Values(3, 0));
