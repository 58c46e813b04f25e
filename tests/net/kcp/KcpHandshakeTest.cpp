// The handshake against the loopback battle server.
#include <gtest/gtest.h>

#include <string>

#include "net/KcpConnector.h"
#include "net/UdpManager.h"
#include "net/kcp/BattleServer.h"

using namespace Framework;
using kcptest::BattleServer;
using kcptest::Bytes;
using kcptest::ServerOptions;

namespace {

// Runs the connection handshake between KcpConnector and an in-process BattleServer whose options
// choose how the server misbehaves. The Handshake helper starts a connector, waits until it leaves
// the connecting state, joins it and returns the final state, which the tests compare with the
// counters kept by the server. The deadline is a static setting and the socket handle lives in a
// singleton under kType, so the fixture has to put both back after each test.
constexpr int kType = 20;

class KcpHandshake : public ::testing::Test {
protected:
    void SetUp() override { KcpConnector::SetDeadline(std::chrono::milliseconds(400)); }
    // A test may end with its handshake still in progress, so the connector is stopped and joined
    // first. Closing the handle of kType earlier would take the socket away from a connector that
    // is still running.
    void TearDown() override {
        if (connector) {
            connector->Stop();
            connector->Join();
        }
        KcpConnector::SetDeadline(KcpConnector::kDefaultDeadline);
        UdpManager::Instance().Close(kType);
    }
    // Runs a handshake with `server` to its final state.
    std::int32_t Handshake(BattleServer& server) {
        connector = KcpConnector::Create(kType);
        connector->Connect(server.ip(), server.port());
        // The 5000 ms limit only guards against a hang, since the 400 ms deadline set above should
        // end the handshake long before.
        EXPECT_TRUE(kcptest::WaitUntil([&] { return !connector->IsConnecting(); }, 5000));
        connector->Join();
        return connector->GetState();
    }
    std::shared_ptr<KcpConnector> connector;
};

}  // namespace

TEST_F(KcpHandshake, ObtainsTheConversationId) {
    ServerOptions options;
    options.conv = -123456;  // read as a signed big-endian number
    BattleServer server(options);
    EXPECT_EQ(Handshake(server), KcpConnectState::CONNECTED);
    // On the wire this id is the bytes FF FE 1D C0. Read as unsigned it would be 4294843840, so
    // the check fails if the sign is lost.
    EXPECT_EQ(connector->GetConv(), -123456);
    EXPECT_FALSE(connector->IsRunning());
    EXPECT_EQ(server.RequestsSeen(), 1);
    EXPECT_EQ(server.ConfirmationsSeen(), 1);
    // The handshake's transport has let go of the socket.
    EXPECT_EQ(UdpManager::Instance().GetUdpClient(kType)->Listener(), nullptr);
}

TEST_F(KcpHandshake, WorksOverIPv6) {
    BattleServer server({}, true);
    EXPECT_EQ(Handshake(server), KcpConnectState::CONNECTED);
    EXPECT_EQ(connector->GetConv(), server.conv());
}

TEST_F(KcpHandshake, HostNameFailsAtOnceWithoutARequest) {
    BattleServer server;
    connector = KcpConnector::Create(kType);
    connector->Connect("localhost", server.port());
    // The state is checked without waiting, so the error must already be set when Connect returns.
    // The pause below gives a stray request time to arrive before the server's count is read.
    EXPECT_EQ(connector->GetState(), KcpConnectState::ERROR);
    EXPECT_FALSE(connector->IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.DatagramsSeen(), 0);
}

// Handshakes that never complete end at the deadline; a refusal ends at once.
struct FailureCase {
    const char* name;
    ServerOptions options;
    std::int32_t expected;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class KcpHandshakeFailure : public KcpHandshake, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KcpHandshakeFailure, EndsInItsState) {
    BattleServer server(GetParam().options);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Handshake(server), GetParam().expected);
    // The clock starts before Connect, so a timed-out handshake must have used the full 400 ms.
    // The refused case is exempt because it ends early.
    if (GetParam().expected == KcpConnectState::TIME_OUT) {
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    }
    EXPECT_FALSE(connector->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, KcpHandshakeFailure,
    ::testing::Values(FailureCase{"Silent", kcptest::Silent(), KcpConnectState::TIME_OUT},
                      FailureCase{"AnswerWithoutId", kcptest::Answer({71}), KcpConnectState::TIME_OUT},
                      FailureCase{"AnswerWithShortId", kcptest::Answer({71, 0, 0, 9}), KcpConnectState::TIME_OUT},
                      FailureCase{"OtherCommand", kcptest::Answer({99, 0, 0, 0, 5}), KcpConnectState::TIME_OUT},
                      FailureCase{"ConfirmationNeverAcknowledged", kcptest::NeverAcknowledging(), KcpConnectState::TIME_OUT},
                      FailureCase{"Refused", kcptest::Refusing(), -4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KcpHandshake, ReadsTheIdBeforeTheConfirmationIsAcknowledged) {
    BattleServer server(kcptest::NeverAcknowledging());
    connector = KcpConnector::Create(kType);
    connector->Connect(server.ip(), server.port());
    ASSERT_TRUE(kcptest::WaitUntil([&] { return connector->GetState() == KcpConnectState::REQ_ACK_ACK; }, 2000));
    EXPECT_EQ(connector->GetConv(), server.conv());
    EXPECT_TRUE(connector->IsConnecting());
}
