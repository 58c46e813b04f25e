// The connector facade against the "halvane" stand-in on a frame-stepped engine.
#include <gtest/gtest.h>

#include "CloudTestSupport.h"
#include "SessionTranscript.h"
#include "cloud/HalvaneConnector.h"
#include "sdk/CloudServiceStandIns.h"
#include "sdk/StandInWire.h"

namespace {

using namespace Halvane;
using sdk::ConnectorStandIn;
using sdk::NativeStandIns;
using sdk::OstrelStandIn;
using Bytes = std::vector<std::uint8_t>;

class ConnectorTest : public kivtest::CloudTest {
protected:
    void SetUp() override {
        // The base set-up resets the SDK's process-wide state, so it has to come before
        // Initialize; in the other order the reset would hit the instance just initialized.
        CloudTest::SetUp();
        IHalvane::Instance().Initialize(std::make_shared<InitializeInfo>(900001, "key"));
        // The flags false, true, false correspond to manual=0 reconnect=1 login=0 in the log text
        // the session test expects. The cast gives null for a connector of another class, which
        // the assertion below catches before the pointer is used.
        connector = std::dynamic_pointer_cast<HalvaneConnector>(
            IHalvane::Instance().CreateConnector(ConnectorType::HConnd, false, true, false));
        ASSERT_NE(connector, nullptr);
        id = connector->ObjectId();
    }
    void TearDown() override {
        // The connector is let go while the SDK state still exists; the base tear-down resets that
        // state.
        connector.reset();
        CloudTest::TearDown();
    }
    // Listens to every event of the connector, noting each in the transcript.
    void Listen(kivtest::SessionTranscript& t) {
        // The handlers hold the transcript by reference and are not removed again, so no event may
        // be raised after the test's local transcript is gone.
        connector->AddConnectEvent([&t](const ConnectorResult& r) { t.Note("Connect " + r.ToString()); });
        connector->AddDisconnectEvent([&t](const ConnectorResult& r) { t.Note("Disconnect " + r.ToString()); });
        connector->AddRelayConnectEvent([&t](const ConnectorResult& r) { t.Note("RelayConnect " + r.ToString()); });
        connector->AddRecvedDataEvent([&t] { t.Note("RecvedData"); });
        connector->AddRecvedUDPDataEvent([&t] { t.Note("RecvedUDPData"); });
        connector->AddRouteChangedEvent([&t](std::uint64_t s) { t.Note("RouteChanged " + std::to_string(s)); });
        connector->AddStateChangedEvent([&t](ConnectorState s, const ConnectorResult& r) {
            t.Note("StateChanged " + std::to_string(static_cast<int>(s)) + " " + r.ToString());
        });
    }
    // A failed ASSERT in here leaves only this helper, and the calling test goes on. The frame is
    // needed because the connected state changes when the queued reply is pumped, not when Connect
    // returns.
    void ConnectNow() {
        ASSERT_TRUE(connector->Connect(ChannelType::Plumet, "tcp://127.0.0.1:9000", false).IsSuccess());
        Frame();
        ASSERT_TRUE(connector->Connected());
    }
    // Write and WriteUDP log under the same native entry and differ only in the "tcp" or "udp" at
    // the end of the detail. The log keeps growing, so callers that want a single write clear it
    // first.
    std::vector<std::string> WriteSizes() const {
        std::vector<std::string> out;
        for (const auto& c : NativeStandIns::Calls("halvane_connector_writeData")) out.push_back(c.detail);
        return out;
    }

    std::shared_ptr<HalvaneConnector> connector;
    std::uint64_t id = 0;
};

// Takes one connector from creation to destruction. The loop-back hands written bytes back to the
// same connector, so what is read can be compared with what was written, and the transcript at the
// end fixes the order of all events.
TEST_F(ConnectorTest, WholeSessionOverTheLoopBack) {
    kivtest::SessionTranscript t("connector");
    Listen(t);
    EXPECT_EQ(connector->connectorType(), ConnectorType::HConnd);
    EXPECT_TRUE(connector->autoReconnect());
    EXPECT_FALSE(connector->Connected());
    EXPECT_EQ(OstrelStandIn::PlatformObjects().at(id), "Halvane.HalvaneConnector");

    ConnectorInitInfo info;
    info.MaxBufferSize = 65536;
    info.EncMethod = EncryptMethod::Aes;
    info.KeyMakingMethod = KeyMaking::RawDH;
    info.Timeout = 5000;
    EXPECT_TRUE(connector->Initialize(info).IsSuccess());
    // The detail lists the creation flags first and then the fields of the info, with enumerations
    // as numbers: Aes and RawDH both appear as 3.
    EXPECT_EQ(NativeStandIns::Calls("halvane_connector_Initialize").at(0).detail,
              std::to_string(id) + " type=1 manual=0 reconnect=1 login=0 MaxBufferSize=65536 EncMethod=3 KeyMaking=3 "
                                   "Timeout=5000");
    connector->SetClientType(ClientType::Android);
    connector->SetProtocolVersion(2, 3);
    connector->SetConnectExtInt(11);
    connector->SetUserInfo("app-1", ChannelType::Plumet, "open-1", "secret-token");

    // Replies arrive in the next frame pump; the state changes before the handlers run.
    EXPECT_TRUE(connector->Connect(ChannelType::Plumet, "tcp://127.0.0.1:9000", true).IsSuccess());
    EXPECT_FALSE(connector->Connected());
    Frame();
    EXPECT_TRUE(connector->Connected());

    EXPECT_TRUE(connector->Write(Bytes{1, 2, 3}));
    Frame();
    Bytes buffer(16);
    // Starts at a value no successful read gives, so the 3 below must have been set by Read.
    std::int32_t length = -1;
    ASSERT_TRUE(connector->Read(buffer, length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{1, 2, 3}));
    EXPECT_FALSE(connector->Read(buffer, length));  // nothing waits: 0 bytes read

    EXPECT_TRUE(connector->WriteUDP(Bytes{9, 8}));
    Frame();
    ASSERT_TRUE(connector->ReadUDP(buffer, length));
    EXPECT_EQ(length, 2);

    // A route to a server moves the connection there; a text that is no server id raises nothing.
    ServerRouteInfo route(77);
    connector->SetRouteInfo(&route);
    // A word, a negative number and an empty text. The event carries an unsigned id, so none of
    // them can be passed on, and RouteChanged 77 stays the only route change in the transcript.
    ConnectorStandIn::ChangeRoute(id, "not-a-server");
    ConnectorStandIn::ChangeRoute(id, "-5");
    ConnectorStandIn::ChangeRoute(id, "");
    Frame();
    // A length of -1 sends the whole buffer, here the single byte 5, which comes back through the
    // ordinary Read.
    EXPECT_TRUE(connector->WriteRoute(Bytes{5}, -1, &route));
    Frame();
    ASSERT_TRUE(connector->Read(buffer, length));
    EXPECT_EQ(buffer[0], 5);

    ConnectedInfo connected;
    ConnectorStandIn::SetConnectedInfo("10.0.0.8", 77);
    ASSERT_TRUE(connector->GetConnectedInfo(connected));
    EXPECT_EQ(connected.currentIP, "10.0.0.8");
    EXPECT_EQ(connected.currentServerID, 77u);

    EXPECT_TRUE(connector->RelayConnect().IsSuccess());
    // Both replies wait for the same frame and are delivered in the order of the calls, so
    // RelayConnect comes before Disconnect in the transcript.
    EXPECT_TRUE(connector->Disconnect().IsSuccess());
    Frame();
    EXPECT_FALSE(connector->Connected());
    EXPECT_FALSE(connector->Write(Bytes{1}));

    // Connecting raises Connect first and StateChanged with state 0 after it, while the requested
    // disconnect raises Disconnect alone. The failed reads and the refused write leave no trace
    // here.
    EXPECT_EQ(t.Events(), (std::vector<std::string>{
                              "Connect Success, 0, 0, 0", "StateChanged 0 Success, 0, 0, 0", "RecvedData",
                              "RecvedUDPData", "RouteChanged 77", "RecvedData", "RelayConnect Success, 0, 0, 0",
                              "Disconnect Success, 0, 0, 0"}));
    // The token reaches the native side but never the call log.
    EXPECT_EQ(NativeStandIns::Calls("halvane_connector_set_userInfo").at(0).detail,
              std::to_string(id) + " appId=\"app-1\" channel=1 openId=\"open-1\" token=********");

    IHalvane::Instance().DestroyConnector(connector);
    // Destroying only marks the object at first. Its entry in the platform table goes in the next
    // frame, even though the test still holds a pointer to the connector.
    EXPECT_TRUE(connector->Removable());
    Frame();
    EXPECT_FALSE(OstrelStandIn::PlatformObjects().contains(id));
}

// Each state is sent as the plain number the native side uses. The code 209 goes with every one of
// them, Running included, so the state alone decides the result.
TEST_F(ConnectorTest, StateTableDecidesConnected) {
    struct Case {
        ConnectorState state;
        bool connected;
    };
    // The first four rows flip the flag each time, from the initial false to true, false, true and
    // false, so a state that left the flag alone would fail its row.
    for (const Case c : {Case{ConnectorState::Running, true}, Case{ConnectorState::StayInQueue, false},
                         Case{ConnectorState::Reconnected, true}, Case{ConnectorState::Reconnecting, false},
                         Case{ConnectorState::Error, false}}) {
        ConnectorStandIn::ChangeState(id, static_cast<std::int32_t>(c.state), 209);
        Frame();
        EXPECT_EQ(connector->Connected(), c.connected) << static_cast<int>(c.state);
    }
}

TEST_F(ConnectorTest, AThrowingHandlerIsDroppedAndTheOthersRun) {
    std::vector<std::string> seen;
    // Registered first, so its exception comes before the second handler gets its turn.
    connector->AddStateChangedEvent([](ConnectorState, const ConnectorResult&) { throw std::runtime_error("bad handler"); });
    const auto second = connector->AddStateChangedEvent([&](ConnectorState s, const ConnectorResult& r) {
        // The connector's view is already the new one.
        seen.push_back(std::to_string(static_cast<int>(s)) + (connector->Connected() ? " up " : " down ") + r.ToString());
    });
    ConnectorStandIn::ChangeState(id, static_cast<std::int32_t>(ConnectorState::Reconnected), 0);
    Frame();
    // Only the second handler is taken away. The next change to StayInQueue therefore adds nothing
    // to the seen list but still moves the connector to not connected.
    connector->RemoveStateChangedEvent(second);
    ConnectorStandIn::ChangeState(id, static_cast<std::int32_t>(ConnectorState::StayInQueue), 209);
    Frame();
    EXPECT_EQ(seen, std::vector<std::string>{"2 up Success, 0, 0, 0"});
    // It is the exception that is dropped, not the subscription: the handler runs for both changes
    // and leaves one warning each time.
    EXPECT_EQ(log->Count(engine::LogType::Warning, "bad handler"), 2);
    EXPECT_FALSE(connector->Connected());
}

// A negative length, or one above the buffer size, means the whole buffer; a length from 0 to the
// size is used as it stands. With four bytes, -7 and 9 both send 4, and 2 sends 2. A length of 0
// with data present still makes a native call of size 0, unlike an empty buffer, which fails
// without one.
TEST_F(ConnectorTest, WriteSizeRule) {
    EXPECT_FALSE(connector->Write(Bytes{1, 2, 3, 4}));  // not connected: no native call
    EXPECT_TRUE(NativeStandIns::Calls("halvane_connector_writeData").empty());
    ConnectNow();
    struct Case {
        std::int32_t length;
        int sent;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so it would expose a rule that negated the
    // length instead of testing its sign.
    for (const Case c : {Case{-1, 4}, Case{-7, 4}, Case{INT32_MIN, 4}, Case{9, 4}, Case{4, 4}, Case{2, 2}, Case{0, 0}}) {
        // Leaves exactly one write in the log for the comparison that follows.
        NativeStandIns::ClearCalls();
        EXPECT_TRUE(connector->Write(Bytes{1, 2, 3, 4}, c.length));
        EXPECT_EQ(WriteSizes(), std::vector<std::string>{std::to_string(id) + " size=" + std::to_string(c.sent) + " tcp"})
            << c.length;
        NativeStandIns::ClearCalls();
        EXPECT_TRUE(connector->WriteUDP(Bytes{1, 2, 3, 4}, c.length));
        EXPECT_EQ(WriteSizes(), std::vector<std::string>{std::to_string(id) + " size=" + std::to_string(c.sent) + " udp"});
    }
    NativeStandIns::ClearCalls();
    // The connector is connected by now, so these failures come from the empty data and the
    // missing route, and they happen before the native side is called.
    EXPECT_FALSE(connector->Write(Bytes{}));
    NameRouteInfo route("chat");
    EXPECT_FALSE(connector->WriteRoute(Bytes{}, -1, &route));
    EXPECT_FALSE(connector->WriteRoute(Bytes{1}, -1, nullptr));
    EXPECT_TRUE(NativeStandIns::Calls().empty());
    // The size rule holds for routed writes too: 10 is more than the three bytes given, so size=3
    // is sent.
    EXPECT_TRUE(connector->WriteRoute(Bytes{1, 2, 3}, 10, &route));
    EXPECT_EQ(NativeStandIns::Calls("halvane_connector_writeRoute").at(0).detail,
              std::to_string(id) + " size=3 route=4 name=\"chat\"");
}

TEST_F(ConnectorTest, ConnectResultsAndBadReplies) {
    ConnectorResult seen;
    connector->AddConnectEvent([&](const ConnectorResult& r) { seen = r; });
    // The first number is what the Connect call itself returns, the second is the code in the
    // later reply. With 0 and 201 the call succeeds, and the next frame delivers ConnectFailed to
    // the handler.
    ConnectorStandIn::SetConnectReply(0, 201);
    EXPECT_TRUE(connector->Connect(ChannelType::None, "tcp://127.0.0.1:1", false).IsSuccess());
    Frame();
    EXPECT_EQ(seen.ErrorCode, ConnectorErrorCode::ConnectFailed);
    EXPECT_FALSE(connector->Connected());

    // The native code comes back unchanged and nothing more happens.
    ConnectorStandIn::SetConnectReply(202, 0);
    EXPECT_EQ(connector->Connect(ChannelType::None, "x", false).ErrorCode, ConnectorErrorCode::IsConnecting);

    // No bytes, or bytes cut in the middle of a value, are no success.
    for (const Bytes& bad : {Bytes{}, Bytes{0, 0, 0, 0, 0, 0, 0, 9, 'a'}}) {
        ConnectorStandIn::QueueConnected(id, bad);
        Frame();
        EXPECT_EQ(seen.ErrorCode, ConnectorErrorCode::InvalidArgument);
        EXPECT_FALSE(connector->Connected());
    }

    // The writer refuses a list of doubles, so encoding this info fails. Initialize then reports
    // InvalidArgument and leaves the native side alone.
    struct Broken : ConnectorInitInfo {
        void WriteTo(DrovelBufferWriter& w) const override { w.Write(std::vector<double>{1.0}); }
    };
    EXPECT_EQ(connector->Initialize(Broken()).ErrorCode, ConnectorErrorCode::InvalidArgument);
    EXPECT_TRUE(NativeStandIns::Calls("halvane_connector_Initialize").empty());
}

TEST_F(ConnectorTest, ASizeReportBeyondTheBufferIsClamped) {
    ConnectNow();
    ASSERT_TRUE(connector->Write(Bytes{1, 2, 3, 4, 5, 6}));
    ConnectorStandIn::SetOversizeReport(1000);
    Bytes buffer(4);
    std::int32_t length = 0;
    ASSERT_TRUE(connector->Read(buffer, length));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
    ConnectedInfo info;
    EXPECT_TRUE(connector->GetConnectedInfo(info));
    EXPECT_EQ(info.currentIP, "127.0.0.1");
    // One warning comes from Read and one from GetConnectedInfo, which meets the same false size
    // and still decodes the address.
    EXPECT_EQ(log->Count(engine::LogType::Warning, "reported"), 2);
    Bytes none;
    EXPECT_FALSE(connector->Read(none, length));
}

TEST(ConnectorRecords, ResultRoundTripEqualityAndText) {
    ConnectorResult r(ConnectorErrorCode::Timeout);
    r.Reason = "why";
    r.Extend = 1;
    r.Extend2 = 2;
    // Eight different bytes, so a wrong byte order or a cut to 32 bits shows at once. In decimal
    // the value is 72623859790382856, as in the text below.
    r.Extend3 = 0x0102030405060708;
    Bytes bytes;
    ASSERT_TRUE(r.Encode(bytes));
    // The order on the wire is the code, the reason and then the three extra numbers, the last of
    // them in 64 bits.
    EXPECT_EQ(bytes, sdk::StandInWriter().I32(3).Str("why").I32(1).I32(2).I64(0x0102030405060708).Data());
    ConnectorResult back;
    ASSERT_TRUE(back.Decode(bytes));
    EXPECT_TRUE(back.Equals(r));
    EXPECT_EQ(back.Reason, "why");
    // The reason follows the last number without a separator, which is why "why" sticks to the
    // digits.
    EXPECT_EQ(back.ToString(), "Timeout, 1, 2, 72623859790382856why");
    // The hash is the code combined with Extend by exclusive or, 3 ^ 1 = 2.
    EXPECT_EQ(back.GetHashCode(), 3 ^ 1);
    // Comparing with a bare code ignores the reason and the extra numbers, all of which are set
    // here.
    EXPECT_TRUE(back == ConnectorErrorCode::Timeout);

    ConnectorResult other = back;
    other.Extend3 = 0;
    EXPECT_FALSE(other.Equals(back));
    // Reset also clears the extra numbers: Extend and Extend2 were still 1 and 2 from the copy and
    // print as 0.
    other.Reset(ConnectorErrorCode::Overflow, "full");
    EXPECT_EQ(other.ToString(), "Overflow, 0, 0, 0full");
    other.Success();
    EXPECT_TRUE(other.IsSuccess());
    EXPECT_EQ(other.ToString(), "Success, 0, 0, 0");
    // A value without a name is printed as its number.
    EXPECT_EQ(ToString(static_cast<ConnectorErrorCode>(400)), "400");
}

TEST(ConnectorRecords, RoutesEncodeAndCopy) {
    struct Case {
        RouteType type;
        const char* name;
    };
    // The last three types have no route class, so the factory returns null for them, including
    // for a number outside the named values.
    for (const Case c : {Case{RouteType::Zone, "Halvane.ZoneRouteInfo"}, Case{RouteType::Server, "Halvane.ServerRouteInfo"},
                         Case{RouteType::Name, "Halvane.NameRouteInfo"}, Case{RouteType::None, nullptr},
                         Case{RouteType::LoginPosition, nullptr}, Case{static_cast<RouteType>(9), nullptr}}) {
        const auto route = RouteInfoBase::CreateRouteInfo(c.type);
        if (c.name == nullptr) {
            EXPECT_EQ(route, nullptr) << static_cast<int>(c.type);
            continue;
        }
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->GetType().FullName(), c.name);
        EXPECT_EQ(route->GetRouteType(), c.type);
        EXPECT_TRUE(route->AllowLost);
    }
    ZoneRouteInfo zone(3, 4);
    // A new route has true here, so false in the bytes and in the copy shows that the flag was
    // carried over and not set again by a constructor.
    zone.AllowLost = false;
    Bytes bytes;
    ASSERT_TRUE(zone.Encode(bytes));
    // Thirteen bytes: a leading 1 in four bytes, the flag in one, then 3 and 4 in four bytes each,
    // high byte first.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 4}));
    const auto copy = std::dynamic_pointer_cast<ZoneRouteInfo>(zone.CopyInstance());
    ASSERT_NE(copy, nullptr);
    // The zone id is the second constructor argument.
    EXPECT_EQ(copy->ZoneId, 4u);
    EXPECT_FALSE(copy->AllowLost);
    NameRouteInfo decoded;
    NameRouteInfo name("chat");
    // The vector still holds the zone route. Encode replaces the content; if it appended, the
    // decode below would start with the zone's bytes.
    ASSERT_TRUE(name.Encode(bytes));
    ASSERT_TRUE(decoded.Decode(bytes));
    EXPECT_EQ(decoded.ServiceName, "chat");
}

TEST_F(ConnectorTest, FactoryHandle) { EXPECT_NE(HFMPlugin::Instance().GetConnectorFactory(), nullptr); }

}  // namespace
