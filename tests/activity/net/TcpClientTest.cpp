// The connection base against kiv-broker: frames cut at every place a network may cut them, the
// limits on both directions, reconnecting from Failed, the one alternate address, a look-up that
// answers after its window closed, and the address cache's lifetimes.
#include <random>

#include "activity/NetCompress.h"
#include "engine/SceneObject.h"
#include "kiv-broker/Broker.h"
#include "NetTestSupport.h"

namespace activity_net_test {

using kivbroker::BadFrame;
using kivbroker::Broker;

// Records what arrives, decompressed where it can be.
class FrameClient : public AbstractTcpClient {
    KIV_TYPE(FrameClient, AbstractTcpClient, "kivtest.FrameClient")
public:
    std::vector<std::string> frames;
    int connected = 0;

    PacketPtr Make(const std::string& text) { return std::make_shared<Packet>(Packet{{"text", text}}); }

protected:
    void OnConnected() override { ++connected; }
    void OnReceived(const std::uint8_t* content, std::int32_t length) override {
        frames.push_back(length == 0 ? std::string() : NetCompress::UnCompressToString(content, length).value_or("?"));
    }
};

class TcpClient : public NetTest {
protected:
    FrameClient* NewClient() { return engine::SceneObject::Create("net")->AddComponent<FrameClient>(); }
    FrameClient* Connected(Broker& broker, const std::string& host = "127.0.0.1") {
        FrameClient* c = NewClient();
        const int before = broker.ConnectionCount();
        c->Connect(host, broker.Port(), {});
        EXPECT_TRUE(FramesUntil([&] { return c->State() == SocketState::Success && c->connected == 1; }));
        EXPECT_TRUE(broker.WaitForConnections(before + 1));
        return c;
    }
    // Pushes bytes and runs one frame once they are there.
    void Push(Broker& broker, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(broker.SendRaw(bytes));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Frame();
    }
};

TEST_F(TcpClient, FramesCutAnywhereArriveWholeOnceAndInOrder) {
    Broker broker;
    FrameClient* c = Connected(broker);
    const std::vector<std::uint8_t> a = Broker::Frame(R"({"n":"a"})");

    ASSERT_EQ(a[0] + a[1], 0);
    Push(broker, Broker::MakeBadFrame(BadFrame::HalfPrefix));  // the first half of a's prefix
    EXPECT_TRUE(c->frames.empty());
    Push(broker, {a.begin() + 2, a.begin() + 6});  // the rest of it and two payload bytes
    EXPECT_TRUE(c->frames.empty());
    Push(broker, {a.begin() + 6, a.end()});
    EXPECT_EQ(c->frames, std::vector<std::string>{R"({"n":"a"})"});

    // An empty frame and two more in one read: all three in one poll, in order.
    std::vector<std::uint8_t> burst = {0, 0, 0, 0};
    for (const char* text : {R"({"n":"b"})", R"({"n":"c"})"}) {
        const auto f = Broker::Frame(text);
        burst.insert(burst.end(), f.begin(), f.end());
    }
    Push(broker, burst);
    EXPECT_EQ(c->frames, (std::vector<std::string>{R"({"n":"a"})", "", R"({"n":"b"})", R"({"n":"c"})"}));
    EXPECT_EQ(c->State(), SocketState::Success);

    // A frame larger than the shared buffer.
    std::string big = R"({"big":")";
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) big += static_cast<char>('a' + random() % 26);
    big += "\"}";
    Push(broker, Broker::Frame(big));
    ASSERT_EQ(c->frames.size(), 5u);
    EXPECT_EQ(c->frames.back(), big);
}

TEST_F(TcpClient, ABadIncomingLengthClosesTheClientWithTheReadErrorLine) {
    struct Case {
        BadFrame kind;
        const char* length;
    };
    for (const Case& k : {Case{BadFrame::Negative, "-16"}, Case{BadFrame::Oversize, "4194305"}}) {
        Broker broker;
        FrameClient* c = Connected(broker);
        Push(broker, Broker::MakeBadFrame(k.kind));
        EXPECT_EQ(c->State(), SocketState::Disconnect) << k.length;
        EXPECT_EQ(Lines(Logger::ERROR, std::string("包体数据长度_bodyLength： ") + k.length).size(), 1u) << k.length;
        EXPECT_TRUE(c->frames.empty());
        // Garbage behind a sane length is a frame: what it means is its reader's business.
        FrameClient* d = Connected(broker);
        Push(broker, Broker::MakeBadFrame(BadFrame::Garbage));
        EXPECT_EQ(d->frames, std::vector<std::string>{"?"});
        EXPECT_EQ(d->State(), SocketState::Success);
    }
}

TEST_F(TcpClient, AnOversizeOutgoingFrameIsDroppedAndLaterOnesGoOut) {
    Broker broker;
    FrameClient* c = Connected(broker);
    std::string noise;
    std::mt19937 random(11);
    for (int i = 0; i < 6000000; ++i) noise += static_cast<char>(33 + random() % 90);
    c->Send(c->Make(noise));
    c->Send(c->Make("after"));
    Frame();
    ASSERT_TRUE(broker.WaitForPackets(1));
    const auto packets = broker.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].packet["text"], "after");
    // The packet carries its send time and the address it went to.
    EXPECT_EQ(packets[0].packet["send_timestamp"], std::to_string(kStartMs));
    EXPECT_EQ(packets[0].packet["broker_vip"], "127.0.0.1");
    EXPECT_EQ(Lines(Logger::ERROR, " 发送包体积超过最大值： ").size(), 1u);
    EXPECT_EQ(c->State(), SocketState::Success);
    EXPECT_TRUE(broker.Errors().empty());
}

TEST_F(TcpClient, APeerThatClosedShowsAsAFailingSendThatClosesTheClient) {
    Broker broker;
    FrameClient* c = Connected(broker);
    broker.CloseConnections();
    Frames(3);
    EXPECT_EQ(c->State(), SocketState::Success);  // a remote close is not seen by the receive poll
    ASSERT_TRUE(FramesUntil([&] {
        if (c->State() == SocketState::Disconnect) return true;
        c->Send(c->Make("into the void"));
        return false;
    }));
    EXPECT_EQ(Lines(Logger::ERROR, " 发送数据过程中发生异常: SocketException ").size(), 1u);
}

TEST_F(TcpClient, SendInFailedReconnectsAndOlderPacketsAreGone) {
    std::uint16_t port = 0;
    {
        Broker probe;
        port = probe.Port();
    }
    FrameClient* c = NewClient();
    int callbacks = 0;
    // A slow look-up keeps the attempt in Connecting while the first packet is queued.
    AbstractTcpClient::SetResolveDelayForTesting(std::chrono::milliseconds(50));
    c->Connect("127.0.0.1", port, [&] { ++callbacks; });
    c->Send(c->Make("lost"));
    EXPECT_EQ(c->QueuedPackets(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return c->State() == SocketState::Failed && callbacks == 1; }));
    EXPECT_EQ(c->FailedReason(), AbstractTcpClient::REASON_SOCKET_FAILED);
    EXPECT_EQ(c->QueuedPackets(), 0u);
    EXPECT_EQ(Lines(Logger::DEBUG, " 连接失败~").size(), 1u);

    Broker broker(port);
    c->Send(c->Make("kept"));
    ASSERT_TRUE(FramesUntil([&] { return broker.Packets().size() == 1; }));
    EXPECT_EQ(broker.Packets()[0].packet["text"], "kept");
    EXPECT_EQ(callbacks, 1);  // the reconnect of a send has no callback
}

TEST_F(TcpClient, OneConnectAttemptTriesAtMostOneAlternate) {
    Broker broker;  // on 127.0.0.1 only: other loopback addresses refuse its port
    FrameClient* c = NewClient();
    c->Connect("127.0.0.2", broker.Port(), {});
    ASSERT_TRUE(FramesUntil([&] { return c->State() == SocketState::Failed; }));
    EXPECT_EQ(broker.ConnectionCount(), 0);

    // One good and one refusing alternate: each attempt ends on the one it picked.
    int successes = 0, failures = 0;
    for (int run = 0; run < 24; ++run) {
        c->SetAlternateIp1("127.0.0.3");
        c->SetAlternateIp2("127.0.0.1");
        const int before = broker.ConnectionCount();
        c->Connect("127.0.0.2", broker.Port(), {});
        ASSERT_TRUE(FramesUntil([&] { return c->State() != SocketState::Connecting; }));
        if (c->State() == SocketState::Success) {
            ++successes;
            EXPECT_EQ(c->Address(), "127.0.0.1");
            ASSERT_TRUE(broker.WaitForConnections(before + 1));
        } else {
            ++failures;
            EXPECT_EQ(c->Address(), "127.0.0.3");
            EXPECT_EQ(broker.ConnectionCount(), before);
        }
    }
    EXPECT_GT(successes, 0);
    EXPECT_GT(failures, 0);
}

TEST_F(TcpClient, ALookupAnsweringAfterItsWindowIsIgnored) {
    Broker broker;
    AbstractTcpClient::SetResolveDelayForTesting(std::chrono::milliseconds(300));
    FrameClient* c = NewClient();
    c->SetAlternateIp1("127.0.0.1");
    c->Connect("127.0.0.1", broker.Port(), {});
    const std::uint64_t late = AbstractTcpClient::LateCompletionsForTesting();
    Frame();
    engine::WallClock::Advance(3000);
    ASSERT_TRUE(FramesUntil([&] { return c->State() == SocketState::Success; }));
    EXPECT_EQ(c->FailedReason(), AbstractTcpClient::REASON_DNS_FAILED);
    ASSERT_TRUE(FramesUntil([&] { return AbstractTcpClient::LateCompletionsForTesting() > late; }));
    Frames(5);
    // The late answer neither connected again nor filled the cache.
    EXPECT_EQ(broker.ConnectionCount(), 1);
    EXPECT_EQ(DnsCache::Get("127.0.0.1"), std::nullopt);
    EXPECT_EQ(c->State(), SocketState::Success);
    EXPECT_EQ(c->connected, 1);
}

TEST_F(TcpClient, CachedAddressesLiveUntilTheirExpirySecondHasPassed) {
    Broker broker;
    // A name nothing can resolve connects through its cached address.
    DnsCache::Save("broker.kiv.invalid", *IpAddress::Parse("127.0.0.1"), 5);
    DnsCache::Save("never.kiv.invalid", *IpAddress::Parse("127.0.0.1"), 0);
    EXPECT_EQ(DnsCache::Get("never.kiv.invalid"), std::nullopt);
    FrameClient* c = Connected(broker, "broker.kiv.invalid");
    engine::WallClock::Advance(5000);
    EXPECT_TRUE(DnsCache::Get("broker.kiv.invalid"));
    engine::WallClock::Advance(1000);
    EXPECT_EQ(DnsCache::Get("broker.kiv.invalid"), std::nullopt);
    c->Connect("broker.kiv.invalid", broker.Port(), {});
    ASSERT_TRUE(FramesUntil([&] { return c->State() == SocketState::Failed; }));
    EXPECT_EQ(c->FailedReason(), AbstractTcpClient::REASON_DNS_FAILED);

    // A successful look-up is kept for 1800 seconds.
    Connected(broker);
    EXPECT_EQ(DnsCache::Get("127.0.0.1"), IpAddress::Parse("127.0.0.1"));
    engine::WallClock::Advance(1800 * 1000);
    EXPECT_TRUE(DnsCache::Get("127.0.0.1"));
    engine::WallClock::Advance(1000);
    EXPECT_EQ(DnsCache::Get("127.0.0.1"), std::nullopt);
}

TEST(TcpClientRules, SharedBufferRuleAndNetworkType) {
    using C = AbstractTcpClient;
    struct Case {
        std::int32_t length, size;
    };
    for (const Case& k : {Case{0, 1024}, Case{1024, 1024}, Case{1025, 2048}, Case{5000, 8192},
                          Case{4194304, 4194304}, Case{4194305, 4194304}}) {
        EXPECT_EQ(C::SharedBufferLength(1024, k.length), k.size) << k.length;
    }
    using R = engine::NetworkReachability;
    for (auto [reach, text] : {std::pair{R::ReachableViaCarrierDataNetwork, "Mobile"},
                               std::pair{R::ReachableViaLocalAreaNetwork, "Lan"}, std::pair{R::NotReachable, "None"}}) {
        engine::Network::SetInternetReachability(reach);
        EXPECT_EQ(C::GetNetworkType(), text);
    }
    engine::Network::ResetForTesting();
}

}  // namespace activity_net_test
