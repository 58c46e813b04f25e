// The UDP socket handles and the KCP transport over them, against plain UDP sockets on loopback.
// The transport's ticks are run by hand here; the driver thread is exercised by the handshake
// and connection tests.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "net/KcpOnUdp.h"
#include "net/UdpHandle.h"
#include "net/UdpManager.h"
#include "net/kcp/BattleServer.h"

using namespace Framework;
using kcptest::Bytes;
using kcptest::UdpSocket;

namespace {

// Tests three layers from the bottom up: the registry of handles, the UDP handle itself and the
// KCP transport built on it. The handle tests exchange real datagrams and wait for them to arrive
// in the background, which is why the UDP recorder locks its list. The transport tests mostly pass
// hand-built segments to UdpReceived and then call KcpUpdate on the test's own thread, so the KCP
// recorder needs no lock. UdpManager is a singleton, so each of these tests takes a socket type
// number of its own and closes it around its work.
class RecordingUdpListener : public IUdpListener {
public:
    void UdpReceived(std::vector<std::uint8_t> data) override {
        std::lock_guard lock(mutex);
        got.emplace_back(data.begin(), data.end());
    }
    std::vector<std::string> Got() {
        std::lock_guard lock(mutex);
        return got;
    }
    std::mutex mutex;
    std::vector<std::string> got;
};

class RecordingKcpListener : public IKcpListener {
public:
    void OnReceived(KcpOnUdp&, ByteBuf& b) override {
        // Only the bytes between the reader and writer index belong to the message, so the raw
        // array must not be copied whole.
        const auto& raw = *b.GetRaw();
        messages.emplace_back(raw.begin() + b.ReaderIndex(), raw.begin() + b.WriterIndex());
    }
    void OnException(KcpOnUdp&, const std::exception& e) override { errors.emplace_back(e.what()); }
    void OnTimeout(KcpOnUdp&) override { ++timeouts; }
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    int timeouts = 0;
};

Bytes Payload(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A data segment of conversation `conv` carrying `text` as message number `sn`.
Bytes Push(std::int32_t conv, std::uint32_t sn, const std::string& text) {
    // The order of these writes is the wire layout. The header takes 4+1+1+2+4+4+4+4 = 24 bytes,
    // so the text "m" gives a 25-byte datagram. With frg 0 no further fragment follows, which
    // makes each segment a complete message.
    Bytes out;
    kcptest::PutBE(out, static_cast<std::uint32_t>(conv), 4);
    out.push_back(Kcp::IKCP_CMD_PUSH);
    out.push_back(0);                     // frg
    kcptest::PutBE(out, 32, 2);           // wnd
    kcptest::PutBE(out, 0, 4);            // ts
    kcptest::PutBE(out, sn, 4);           // sn
    kcptest::PutBE(out, 0, 4);            // una
    kcptest::PutBE(out, text.size(), 4);  // len
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

constexpr std::int32_t kConv = 0x0A0B0C0D;

// A transport of its own socket type, connected to a plain UDP socket that swallows its output.
struct TransportFixture {
    explicit TransportFixture(int socketType) {
        // Closing first makes the manager hand out a new handle, so no socket or listener is left
        // over from earlier use of this type.
        UdpManager::Instance().Close(socketType);
        handle = UdpManager::Instance().GetUdpClient(socketType);
        transport = KcpOnUdp::Create(handle, kConv);
        listener = std::make_shared<RecordingKcpListener>();
        // The listener is set before Connect because connect errors are reported to it rather than
        // thrown.
        transport->SetListener(listener);
        transport->Connect(sink.ip(), sink.port());
    }
    ~TransportFixture() { UdpManager::Instance().Close(handle->Key()); }

    UdpSocket sink;
    std::shared_ptr<UdpHandle> handle;
    std::shared_ptr<KcpOnUdp> transport;
    std::shared_ptr<RecordingKcpListener> listener;
};

}  // namespace

TEST(UdpManager, KeepsOneHandlePerSocketType) {
    UdpManager& mgr = UdpManager::Instance();
    auto a = mgr.GetUdpClient(40);
    auto b = mgr.GetUdpClient(41);
    EXPECT_EQ(a, mgr.GetUdpClient(40));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Key(), 40);

    UdpSocket server;
    a->Connect(server.ip(), server.port());
    b->Connect(server.ip(), server.port());
    EXPECT_NE(a->LocalPort(), b->LocalPort());

    mgr.Close(40);
    EXPECT_FALSE(a->HasSocket());
    // The test still holds the closed handle through a, so the new one cannot reuse its address
    // and the comparison is meaningful.
    EXPECT_NE(mgr.GetUdpClient(40), a);
    mgr.Close();
    EXPECT_FALSE(b->HasSocket());
}

// Only the connected server's datagrams reach the listener, and only while one is set; a
// transport that stops late leaves its replacement in place.
TEST(UdpHandle, DeliversTheServersDatagramsToTheCurrentListener) {
    UdpSocket server, stranger;
    UdpHandle handle(42);
    auto listener = std::make_shared<RecordingUdpListener>();
    handle.Connect(server.ip(), server.port());
    handle.SetListener(listener);
    handle.Start();
    // The second Start is deliberate: starting a handle that already runs must do no harm.
    handle.Start();
    EXPECT_TRUE(handle.IsStarted());

    // The server learns the client's address from this datagram, and every later send to the
    // handle goes to hello->from.
    handle.Send(Payload("hello"));
    auto hello = server.Receive(2000);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->data, Payload("hello"));

    server.SendTo(Payload("a"), hello->from, hello->fromLen);
    // Waiting here matters, because removing the listener before "a" has arrived would lose it.
    ASSERT_TRUE(kcptest::WaitUntil([&] { return listener->Got().size() == 1; }));
    stranger.SendTo(Payload("from elsewhere"), hello->from, hello->fromLen);

    handle.RemoveListener();
    server.SendTo(Payload("dropped"), hello->from, hello->fromLen);
    // Gives the datagram time to arrive while no listener is set. Without the pause it could still
    // be delivered to the listener that is set again below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    handle.SetListener(listener);
    auto other = std::make_shared<RecordingUdpListener>();
    handle.RemoveListener(other.get());  // not the listener: changes nothing
    server.SendTo(Payload("d"), hello->from, hello->fromLen);
    ASSERT_TRUE(kcptest::WaitUntil([&] { return listener->Got().size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(listener->Got(), (std::vector<std::string>{"a", "d"}));

    handle.RemoveListener(listener.get());
    EXPECT_EQ(handle.Listener(), nullptr);
}

TEST(UdpHandle, RefusesAddressesItCannotUse) {
    UdpHandle handle(43);
    EXPECT_THROW(handle.Connect("localhost", 9000), std::invalid_argument);
    EXPECT_THROW(handle.Connect("127.0.0.1", 70000), std::invalid_argument);
    // Both bad addresses are rejected without leaving a socket behind, so Start and Send then fail
    // with logic_error as on a handle that was never connected.
    EXPECT_FALSE(handle.HasSocket());
    EXPECT_THROW(handle.Start(), std::logic_error);
    EXPECT_THROW(handle.Send(Payload("x")), std::logic_error);

    handle.Connect("127.0.0.1", 9000);
    EXPECT_THROW(handle.Connect("::1", 9000), SocketError);  // the socket is IPv4
    // A failed reconnect keeps the socket the handle already had.
    EXPECT_TRUE(handle.HasSocket());
}

TEST(UdpHandle, UsesAnIPv6SocketForAnIPv6Server) {
    UdpSocket server(true);
    UdpHandle handle(44);
    handle.Connect(server.ip(), server.port());
    handle.Send(Payload("v6"));
    auto got = server.Receive(2000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, Payload("v6"));
}

// Which result a tick answers for the datagrams queued before it: the last one's, except that a
// refusal, break or close of the conversation stays whatever follows it.
struct TickCase {
    const char* name;
    std::vector<Bytes> datagrams;
    int expected;
    friend void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }
};

class KcpTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(KcpTick, AnswersTheResultThatCounts) {
    TransportFixture f(45);
    // All datagrams are queued before the single tick, so KcpUpdate has to reduce several input
    // results to one.
    for (const Bytes& d : GetParam().datagrams) f.transport->UdpReceived(d);
    EXPECT_TRUE(f.transport->IsNeedUpdate());
    EXPECT_EQ(f.transport->KcpUpdate(), GetParam().expected);
    EXPECT_FALSE(f.transport->IsNeedUpdate());
    if (GetParam().expected == 0) {
        EXPECT_EQ(f.listener->messages, std::vector<std::string>{"m"});
    }
    EXPECT_TRUE(f.listener->errors.empty());
}

// Ten bytes are less than the 24-byte header and give -1, but only when nothing valid follows.
// Commands 73, 74 and 75 give -4, -5 and -6, and these outlast later input: in CloseThenGood the
// valid "m" after the close does not bring the result back to 0. The refusal counts although it
// carries conversation 0 instead of kConv.
INSTANTIATE_TEST_SUITE_P(
    Results, KcpTick,
    ::testing::Values(TickCase{"ShortThenGood", {Bytes(10, 0), Push(kConv, 0, "m")}, 0},
                      TickCase{"ForeignThenGood", {Push(kConv + 1, 0, "x"), Push(kConv, 0, "m")}, 0},
                      TickCase{"GoodThenShort", {Push(kConv, 0, "m"), Bytes(10, 0)}, -1},
                      TickCase{"CloseThenGood", {kcptest::RawSegment(kConv, 75), Push(kConv, 0, "m")}, -6},
                      TickCase{"GoodThenBroken", {Push(kConv, 0, "m"), kcptest::RawSegment(kConv, 74)}, -5},
                      TickCase{"RefusedThenForeign", {kcptest::RawSegment(0, 73), Push(kConv + 1, 0, "x")}, -4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KcpOnUdp, IdleTimeOutRunsOnlyAfterAMessage) {
    TransportFixture f(46);
    f.transport->Timeout(40);
    // The 60 ms pause exceeds the 40 ms limit, yet nothing is reported because no message has
    // started the idle clock.
    EXPECT_EQ(f.transport->KcpUpdate(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(f.transport->KcpUpdate(), 0);
    EXPECT_EQ(f.listener->timeouts, 0);

    f.transport->UdpReceived(Push(kConv, 0, "m"));
    EXPECT_EQ(f.transport->KcpUpdate(), 0);
    EXPECT_EQ(f.listener->timeouts, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    f.transport->KcpUpdate();
    f.transport->KcpUpdate();
    // The timeout is reported on each tick that finds the connection idle, not once per idle
    // period, so two ticks give two calls.
    EXPECT_EQ(f.listener->timeouts, 2);
}

TEST(KcpOnUdp, SettingsReachTheEndpointOnlyAtConnect) {
    UdpManager::Instance().Close(47);
    auto transport = KcpOnUdp::Create(UdpManager::Instance().GetUdpClient(47), kConv);
    EXPECT_EQ(transport->MaxMessageSize(), 32 * 1376);  // default window of 32 segments
    transport->NoDelay(1, 10, 2, 1);
    transport->WndSize(512, 512);
    UdpSocket sink;
    transport->Connect(sink.ip(), sink.port());
    EXPECT_EQ(transport->Endpoint().Interval(), 10);
    // A segment carries 1400 - 24 = 1376 bytes. The window of 512 would allow more, but a message
    // is capped at 255 segments, which gives 350880 bytes.
    EXPECT_EQ(transport->MaxMessageSize(), 255 * 1376);

    transport->NoDelay(0, 200, 0, 0);
    transport->SetMtu(500);
    // The new values are stored in the settings, while the endpoint built at Connect keeps its
    // interval of 10 and its MTU of 1400.
    EXPECT_EQ(transport->GetSettings().interval, 200);
    EXPECT_EQ(transport->Endpoint().Interval(), 10);
    EXPECT_EQ(transport->Endpoint().Mtu(), 1400);

    // Unlike the settings above, the minimum RTO reaches a connected endpoint at once.
    transport->SetMinRto(50);
    EXPECT_EQ(transport->Endpoint().RxMinRto(), 50);
    UdpManager::Instance().Close(47);
}

TEST(KcpOnUdp, RefusesMessagesTheEndpointWouldDrop) {
    TransportFixture f(48);
    EXPECT_FALSE(f.transport->Send(ByteBuf(0)));
    // With the default window the limit is 32 * 1376 = 44032 bytes. One byte more would need a
    // 33rd segment, so Send answers false.
    EXPECT_TRUE(f.transport->Send(ByteBuf(ByteBuf::Array(32 * 1376, 1))));
    EXPECT_FALSE(f.transport->Send(ByteBuf(ByteBuf::Array(32 * 1376 + 1, 1))));
}

// A host that is not an address is reported to the listener, raises nothing and leaves a handle
// that had no socket without one.
TEST(KcpOnUdp, ConnectErrorsGoToTheListener) {
    UdpManager::Instance().Close(49);
    auto handle = UdpManager::Instance().GetUdpClient(49);
    auto transport = KcpOnUdp::Create(handle, kConv);
    auto listener = std::make_shared<RecordingKcpListener>();
    transport->SetListener(listener);
    EXPECT_NO_THROW(transport->Connect("battle.example", 9000));
    ASSERT_EQ(listener->errors.size(), 1u);
    EXPECT_FALSE(handle->HasSocket());
    // After the failure the transport must not stay registered as the handle's listener.
    EXPECT_EQ(handle->Listener(), nullptr);
}

// A send that fails inside the endpoint's flush is reported once; the transport goes on
// without ending the process.
TEST(KcpOnUdp, FailedSendsAreReportedOnce) {
    TransportFixture f(50);
    // Closing the handle underneath the transport makes its sends fail, while input can still be
    // passed in by hand.
    f.handle->Close();
    f.transport->UdpReceived(Push(kConv, 0, "m"));
    f.transport->Send(ByteBuf(ByteBuf::Array{1, 2, 3}));
    EXPECT_EQ(f.transport->KcpUpdate(), 0);
    f.transport->UdpReceived(Push(kConv, 1, "n"));
    // The second tick has to flush again and fail again. Without the wait there might be no second
    // send, and a count of one error would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(110));  // past the flush interval
    EXPECT_EQ(f.transport->KcpUpdate(), 0);
    EXPECT_EQ(f.listener->errors.size(), 1u);
    EXPECT_EQ(f.listener->messages, (std::vector<std::string>{"m", "n"}));
}
