// Connections against a real server on the loopback interface: connect, refusals, the connect
// watch, server close, client disconnect, bursts and bad input from the server.
#include <gtest/gtest.h>

#include <random>

#include "engine/Time.h"
#include "net/SocketClient.h"
#include "net/tcp/TcpTestSupport.h"

using namespace kivtest;
using Framework::SocketStatus;
using engine::LogType;

namespace {

constexpr int kLogic = Framework::SocketType::LOGIC;

class SocketClientTest : public SocketTest {};

// The parameter picks the address family of the server: false for IPv4, true for IPv6.
class SocketClientFamilyTest : public SocketTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SocketClientFamilyTest, ConnectsExchangesMessagesAndDisconnects) {
    const bool ipv6 = GetParam();
    TestServer server(ipv6);
    Connect(server);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connected);
    EXPECT_TRUE(mgr->IsConnected(kLogic));
    // The version is 0 until the first attempt ends, and a failed attempt raises it as well.
    EXPECT_EQ(mgr->GetSocketVersion(kLogic), 1);
    EXPECT_EQ(connects, (std::vector<std::pair<int, bool>>{{kLogic, true}}));
    EXPECT_EQ(log->Count(LogType::Log, ipv6 ? "link network is ipv6" : "link network is ipv4"), 1);

    mgr->SendProtoMsg(3, 7, Text("hello"));
    ClientFrame f;
    ASSERT_TRUE(server.ReadFrame(f));
    // 9 header bytes after the size field plus the 5 bytes of "hello".
    EXPECT_EQ(f.size, 14);
    EXPECT_EQ(f.seqNo, 0);
    EXPECT_EQ(f.extId, 3);
    EXPECT_EQ(f.cmd, 7);
    EXPECT_EQ(f.flag, 0);
    EXPECT_EQ(f.upTag, 0);
    EXPECT_EQ(f.body, Text("hello"));

    // Negative values for the extension id and the result code show that both 16-bit fields keep
    // their sign on the way in.
    server.Send(ServerFrame(-5, 9, Text("abc"), -2, 4));
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 1; }));
    const Received& r = handler->got[0];
    EXPECT_EQ(r.resultCode, -2);
    EXPECT_EQ(r.extId, -5);
    EXPECT_EQ(r.cmd, 9);
    EXPECT_EQ(r.body, Text("abc"));
    EXPECT_EQ(r.downTag, 4);
    EXPECT_EQ(r.type, kLogic);

    mgr->DisConnect(kLogic);
    // No frame runs between the call and this check, so DisConnect has to invoke the callback
    // before it returns.
    EXPECT_EQ(disconnects, std::vector<int>{kLogic});
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    EXPECT_TRUE(server.SeesClientClose());
    // A new attempt after a disconnect is accepted.
    EXPECT_TRUE(mgr->BeginConnect(server.ip(), server.port(), kLogic));
    // The callbacks survive the disconnect: the second attempt reports to the same list without
    // being registered again.
    ASSERT_TRUE(PumpUntil([&] { return connects.size() == 2; }));
    EXPECT_TRUE(connects[1].second);
    EXPECT_EQ(disconnects.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Families, SocketClientFamilyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

TEST_F(SocketClientTest, ConnectCallbackErrorOnSuccessIsAConnectError) {
    TestServer server;
    mgr->SetConnectCallback(kLogic, [this](int t, bool ok) {
        connects.push_back({t, ok});
        // The call is recorded before the throw, so both calls show up in the list. Throwing only
        // on success lets the second call, which reports the failure, return normally.
        if (ok) throw std::runtime_error("script error in the connect handler");
    });
    mgr->SetDisConnectCallback(kLogic, [this](int t) { disconnects.push_back(t); });
    ASSERT_TRUE(mgr->BeginConnect(server.ip(), server.port(), kLogic));
    ASSERT_TRUE(PumpUntil([&] { return connects.size() == 2; }));
    EXPECT_EQ(connects, (std::vector<std::pair<int, bool>>{{kLogic, true}, {kLogic, false}}));
    // The socket was already up when the handler threw, so the disconnect callback runs in
    // addition to the failed connect report.
    EXPECT_EQ(disconnects, std::vector<int>{kLogic});
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    EXPECT_EQ(log->Count(LogType::Log, "1 Connecting error!\nscript error in the connect handler"), 1);
}

TEST_F(SocketClientTest, RefusesNamesAndBadPorts) {
    // Only literal addresses are accepted, so even "localhost" is refused. Ports 65536 and -1 lie
    // just outside the range 0 to 65535.
    const std::pair<std::string, int> cases[] = {
        {"localhost", 80}, {"game.example", 80}, {"", 80}, {"127.0.0.1", 65536}, {"127.0.0.1", -1}, {"::1", 70000},
    };
    for (const auto& [ip, port] : cases) {
        SCOPED_TRACE(ip + ":" + std::to_string(port));
        // Cleared in each round, so that the count of 1 below belongs to the current case alone.
        log->Clear();
        EXPECT_FALSE(mgr->BeginConnect(ip, port, kLogic));
        EXPECT_EQ(log->Count(LogType::Log, "1 IP or port Error " + ip + ":" + std::to_string(port)), 1);
        EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    }
    // A refused call is not an attempt, so six of them leave the version untouched.
    EXPECT_EQ(mgr->GetSocketVersion(kLogic), 0);
}

TEST_F(SocketClientTest, RefusedConnectReportsFailureOnce) {
    int port;
    {
        // The server lives just long enough to obtain a port number. It is destroyed at the end of
        // the block, so the connect below finds no listener there.
        TestServer closed;
        port = closed.port();
    }
    mgr->SetConnectCallback(kLogic, [this](int t, bool ok) { connects.push_back({t, ok}); });
    mgr->SetDisConnectCallback(kLogic, [this](int t) { disconnects.push_back(t); });
    ASSERT_TRUE(mgr->BeginConnect("127.0.0.1", port, kLogic));
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connecting);
    ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }));
    // Extra frames give a second report the chance to appear before the list is compared.
    Frames(3, 0);
    EXPECT_EQ(connects, (std::vector<std::pair<int, bool>>{{kLogic, false}}));
    // The disconnect callback belongs to connections that were up; a failed attempt reaches the
    // connect callback alone.
    EXPECT_TRUE(disconnects.empty());
    EXPECT_EQ(mgr->GetSocketVersion(kLogic), 1);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
}

TEST_F(SocketClientTest, OneAttemptAtATime) {
    TestServer hanging(false, 0);
    // With the backlog full the server does not complete the connect, which keeps the attempt
    // pending for as long as the test needs.
    hanging.FillBacklog();
    mgr->SetConnectCallback(kLogic, [this](int t, bool ok) { connects.push_back({t, ok}); });
    ASSERT_TRUE(mgr->BeginConnect(hanging.ip(), hanging.port(), kLogic));
    // The same call is refused at three stages in this test, each with its own warning: while
    // connecting, while waiting for the system's report, and once connected.
    EXPECT_FALSE(mgr->BeginConnect(hanging.ip(), hanging.port(), kLogic));
    EXPECT_EQ(log->Count(LogType::Warning, "1 Socket is connecting."), 1);

    // Disconnecting during the attempt: no new attempt until the system has reported its end,
    // which then arrives as the current attempt and fails.
    mgr->DisConnect(kLogic);
    // The status changes at once although the system still works on the attempt, so a status of
    // DisConnect alone does not mean that BeginConnect will succeed.
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    EXPECT_FALSE(mgr->BeginConnect(hanging.ip(), hanging.port(), kLogic));
    EXPECT_EQ(log->Count(LogType::Warning, "1 Socket is waiting system callback."), 1);
    ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }));
    EXPECT_EQ(connects, (std::vector<std::pair<int, bool>>{{kLogic, false}}));
    // The cancelled attempt counts once, when its end is reported; the refused calls in between
    // add nothing.
    EXPECT_EQ(mgr->GetSocketVersion(kLogic), 1);

    TestServer server;
    ASSERT_TRUE(mgr->BeginConnect(server.ip(), server.port(), kLogic));
    ASSERT_TRUE(PumpUntil([&] { return connects.size() == 2; }));
    EXPECT_TRUE(connects[1].second);
    EXPECT_FALSE(mgr->BeginConnect(server.ip(), server.port(), kLogic));
    EXPECT_EQ(log->Count(LogType::Warning, "1 Socket is already connected."), 1);
}

TEST_F(SocketClientTest, ConnectWatchGivesUpAfterTenSecondsOfGameTime) {
    TestServer hanging(false, 0);
    hanging.FillBacklog();
    mgr->SetConnectCallback(kLogic, [this](int t, bool ok) { connects.push_back({t, ok}); });
    mgr->SetDisConnectCallback(kLogic, [this](int t) { disconnects.push_back(t); });
    ASSERT_TRUE(mgr->BeginConnect(hanging.ip(), hanging.port(), kLogic));

    // Frozen game time holds the watch.
    engine::Time::SetTimeScale(0);
    // Thirty frames of one second at time scale 0 add up to no game time at all, far past ten
    // seconds of frame time.
    Frames(30, 1.0);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connecting);
    engine::Time::SetTimeScale(1);
    // Nine frames of 1.0 and one of 0.9 make 9.9 seconds, just under the limit. The next frame of
    // 0.2 brings the sum to 10.1 and trips the watch.
    Frames(9, 1.0);
    Frame(0.9);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connecting);
    EXPECT_TRUE(connects.empty());

    Frame(0.2);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    EXPECT_EQ(connects, (std::vector<std::pair<int, bool>>{{kLogic, false}}));
    EXPECT_EQ(mgr->GetSocketVersion(kLogic), 1);
    // The line shows version 0 because the time-out is logged before the version moves on to 1.
    EXPECT_EQ(log->Count(LogType::Log, "1 targetSocket beginconnect time out, close it,version=0"), 1);

    // The abandoned attempt's own end arrives later and changes nothing but the log.
    ASSERT_TRUE(PumpUntil([&] { return log->Count(LogType::Log, "Version has changed before this AsyncConnectCallBack") == 1; }));
    Frames(3, 0);
    EXPECT_EQ(connects.size(), 1u);
    EXPECT_TRUE(disconnects.empty());
    EXPECT_EQ(mgr->GetSocketVersion(kLogic), 1);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
}

TEST_F(SocketClientTest, MessagesBeforeAServerCloseAreHandedOutBeforeTheLoss) {
    TestServer server;
    Connect(server);
    // A budget of one message per frame, together with the stopped pump, lets all five messages
    // queue up first and then come out singly, so the place of the loss among them can be seen.
    mgr->Throughput = 1;
    mgr->bStop = true;
    for (int i = 0; i < 5; ++i) server.Send(ServerFrame(1, static_cast<std::uint8_t>(i), {}));
    server.Close();
    // Waits until the receiver has noticed the close. From here on the loss is known while all
    // five messages are still undelivered.
    ASSERT_TRUE(PumpUntil([&] { return log->Count(LogType::Log, "reciever LostConnect,version=1") == 1; }));
    // A closed peer costs six retry lines before the header read gives up; the failure line
    // repeats the last one.
    EXPECT_EQ(log->Count(LogType::Log, ": RECEIVE_HEADER_SIZE = 0;retry "), 7);
    EXPECT_EQ(log->Count(LogType::Log, ": RECEIVE_HEADER_SIZE = 0;retry 6;"), 2);

    mgr->bStop = false;
    for (int i = 0; i < 5; ++i) {
        Frame(0);
        ASSERT_EQ(handler->got.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(handler->got[i].cmd, i);
        EXPECT_TRUE(disconnects.empty());
    }
    // The sixth frame finds no message left, and only then is the loss passed on.
    Frame(0);
    EXPECT_EQ(disconnects, std::vector<int>{kLogic});
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    Frames(3, 0);
    EXPECT_EQ(disconnects.size(), 1u);
}

TEST_F(SocketClientTest, BurstOfTenThousandMessagesArrivesCompleteAndInOrder) {
    // With logging on, each message would write lines of its own in both directions.
    Framework::CLogger::enableLog = false;
    constexpr int kCount = 10000;
    TestServer server;
    Connect(server);
    // Far above the message count, so the frame budget never holds back a delivery.
    mgr->Throughput = 1 << 30;

    for (int i = 0; i < kCount; ++i) {
        Bytes body;
        // The body carries the index of its message, which lets the reading side check order and
        // completeness.
        PutBE(body, static_cast<std::uint32_t>(i), 4);
        mgr->SendProtoMsg(2, 1, body);
    }
    for (int i = 0; i < kCount; ++i) {
        ClientFrame f;
        ASSERT_TRUE(server.ReadFrame(f)) << i;
        ASSERT_EQ(f.seqNo, i);
        ASSERT_EQ(GetBE(f.body.data(), 4), i);
    }

    Bytes all;
    for (int i = 0; i < kCount; ++i) {
        Bytes body;
        PutBE(body, static_cast<std::uint32_t>(i), 4);
        // The index stays in the first four bytes and filler follows, so body sizes cycle from 4
        // to 53: message 49 has 53 bytes, message 50 has 4 again. Varying sizes make a misplaced
        // frame border show up as a wrong index or length.
        body.resize(4 + i % 50, static_cast<std::uint8_t>(i));
        Bytes frame = ServerFrame(2, 1, body);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    // All frames go out as one block, so the client has to find the borders from the size fields
    // and cannot rely on one read per message.
    server.Send(all);
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() >= static_cast<std::size_t>(kCount); }, 20000));
    // The wait accepts more messages than were sent, so the exact count is checked separately to
    // catch duplicates.
    ASSERT_EQ(handler->got.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        const Bytes& b = handler->got[i].body;
        ASSERT_EQ(b.size(), static_cast<std::size_t>(4 + i % 50)) << i;
        ASSERT_EQ(GetBE(b.data(), 4), i);
    }
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(SocketClientTest, ShortSizeFieldsGiveEmptyBodiesAndTheStreamGoesOn) {
    TestServer server;
    Connect(server);
    Bytes stream = ServerFrame(1, 1, {});                      // size 8
    Bytes tiny = ServerFrame(1, 2, {});
    // The size field is big-endian, so index 3 holds its lowest byte. A size of 3 minus the 8
    // header bytes it should cover would give a body of -5 bytes, which is treated as no body.
    tiny[3] = 3;                                               // size 3: below the header
    stream.insert(stream.end(), tiny.begin(), tiny.end());
    // (A negative size is corrupt input and ends the connection: see the bad input cases.)
    Bytes last = ServerFrame(1, 4, Text("abc"));
    stream.insert(stream.end(), last.begin(), last.end());
    server.Send(stream);
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 3; }));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(handler->got[i].body.empty()) << i;
    // The last frame arrives intact only if the full 12-byte header of the undersized one was
    // consumed.
    EXPECT_EQ(handler->got[2].body, Text("abc"));
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(SocketClientTest, HeaderInPiecesIsReassembledUpToSixExtraReads) {
    TestServer server;
    Connect(server);
    const Bytes frame = ServerFrame(4, 4, Text("xy"));
    // The pause gives the client time to read one piece before the next arrives; without it
    // several pieces could be merged into one read and the retry counts would change.
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); };
    // The 14-byte frame is cut at 3 and 7. The header read therefore holds 3 bytes at first, 7
    // after the first retry and 12 after the second.
    server.Send(Bytes(frame.begin(), frame.begin() + 3));
    pause();
    server.Send(Bytes(frame.begin() + 3, frame.begin() + 7));
    pause();
    // This piece holds the last five header bytes and the two body bytes, so the header read must
    // stop at 12 and leave the body for the next read.
    server.Send(Bytes(frame.begin() + 7, frame.end()));
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 1; }));
    EXPECT_EQ(handler->got[0].body, Text("xy"));
    // One retry line per extra piece, with the bytes so far.
    EXPECT_EQ(log->Count(LogType::Log, ";retry "), 2);
    EXPECT_EQ(log->Count(LogType::Log, ": RECEIVE_HEADER_SIZE = 7;retry 1;\n content:(0,0,0,10,0,4,4)"), 1);
    EXPECT_EQ(log->Count(LogType::Log, ": RECEIVE_HEADER_SIZE = 12;retry 2;"), 1);

    // One byte at a time: the sixth extra read still leaves the header incomplete.
    for (int i = 0; i < 8; ++i) {
        server.Send(Bytes{frame[i]});
        pause();
    }
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    EXPECT_EQ(log->Count(LogType::Log, ": RECEIVE_HEADER_SIZE = 7;retry 6;"), 2);  // the retry line and the failure
    EXPECT_EQ(handler->got.size(), 1u);
}

// The logged text may appear as a plain log line or as a warning; the test adds up both counts.
struct BadInput {
    const char* name;
    Bytes bytes;
    bool serverCloses;
    const char* logged;
};

TEST_F(SocketClientTest, BadServerInputEndsThatConnectionWithTheDisconnectCallback) {
    Bytes partialBody = ServerFrame(1, 1, Bytes(100, 7));
    // Keeps the 12 header bytes and 10 of the 100 body bytes that the size field announces.
    partialBody.resize(12 + 10);
    Bytes oversized = ServerFrame(1, 1, {});
    // The limit of 10485760 applies to the body. The size field also counts 8 header bytes, so
    // this value asks for a body one byte too long.
    const std::uint32_t tooBig = 8 + 10485761;
    oversized[0] = static_cast<std::uint8_t>(tooBig >> 24);
    oversized[1] = static_cast<std::uint8_t>(tooBig >> 16);
    oversized[2] = static_cast<std::uint8_t>(tooBig >> 8);
    oversized[3] = static_cast<std::uint8_t>(tooBig);
    // A size field with the top bit set: corrupt, not an empty message.
    Bytes negative = ServerFrame(1, 1, {});
    negative[0] = 0xFF;
    negative[1] = 0xFF;
    negative[2] = 0xFF;
    // The bytes FF FF FF F0 read as a signed 32-bit number are -16, the value in the expected log
    // text.
    negative[3] = 0xF0;
    const BadInput cases[] = {
        {"partial header, then close", {0, 0, 0}, true, "1 headerBuffer== socketClient version=1@"},
        {"partial body, then close", partialBody, true, "RECEIVE_BODY_SIZE=0"},
        {"oversized length, server stays", oversized, false, "packet size > 10485760 "},
        {"negative length, server stays", negative, false, "packet size -16 is negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        connects.clear();
        disconnects.clear();
        log->Clear();
        Connect(server);
        server.Send(c.bytes);
        if (c.serverCloses) server.Close();
        ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
        EXPECT_EQ(disconnects, std::vector<int>{kLogic});
        EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
        EXPECT_TRUE(handler->got.empty());
        EXPECT_GE(log->Count(LogType::Log, c.logged) + log->Count(LogType::Warning, c.logged), 1);
        // Where the server stays open, the client itself has to close the socket, and the server
        // must see that happen.
        if (!c.serverCloses) {
            EXPECT_TRUE(server.SeesClientClose());
        }
    }
}

TEST_F(SocketClientTest, RandomBytesFromTheServerNeverCrash) {
    Framework::CLogger::enableLog = false;
    // The fixed seed repeats the same sequence of random values in each run, so a failing round
    // number can be tried again.
    std::mt19937 rng(20240613);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int rounds = 0;
    // The loop stops after 40 rounds or ten seconds, whichever comes first. The check after it
    // demands at least six rounds, so a slow run cannot pass with almost nothing tested.
    for (; rounds < 40 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        TestServer server;
        connects.clear();
        disconnects.clear();
        Connect(server);
        // The length runs from 0 to 2999, so a round may also send no noise at all.
        Bytes noise(rng() % 3000);
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        // Sometimes a valid frame first, so the noise starts in the middle of a stream.
        if (rng() % 2 == 0) {
            Bytes ok = ServerFrame(1, 1, Text("ok"));
            noise.insert(noise.begin(), ok.begin(), ok.end());
        }
        server.Send(noise);
        // The server ends each round in one of two ways. This matters because noise can look like
        // a valid size field and leave the client waiting for a body that never comes.
        if (rng() % 2 == 0) {
            server.Close();
        } else {
            server.Reset();
        }
        ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }, 10000)) << "round " << rounds;
        // A few more frames would bring out a second disconnect report for the same connection.
        Frames(2, 0);
        EXPECT_EQ(disconnects.size(), 1u);
        EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
    }
    EXPECT_GT(rounds, 5);
}

TEST_F(SocketClientTest, LateReportOfOldWorkersLeavesANewerAttemptAlone) {
    TestServer server;
    Connect(server);
    TestServer hanging(false, 0);
    hanging.FillBacklog();
    // The script reconnects from its disconnect callback, as games do.
    mgr->SetDisConnectCallback(kLogic, [&](int t) {
        disconnects.push_back(t);
        mgr->BeginConnect(hanging.ip(), hanging.port(), kLogic);
    });
    server.Close();
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connecting);
    // The old send worker ends while the new attempt is pending; its end must not count as a
    // loss of the new attempt.
    ASSERT_TRUE(PumpUntil([&] { return log->Count(LogType::Log, "1 sender LostConnect ") == 1; }));
    Frames(5, 0);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connecting);
    // The single entry comes from the first connection; the pending attempt has reported neither
    // success nor failure.
    EXPECT_EQ(connects.size(), 1u);
    EXPECT_EQ(disconnects.size(), 1u);
}

TEST_F(SocketClientTest, ServerResetWhileSendingEndsTheConnectionOnce) {
    TestServer server;
    Connect(server);
    // Queues about 200 kB before the reset, so that there is outgoing data when the connection
    // breaks.
    for (int i = 0; i < 200; ++i) mgr->SendProtoMsg(1, 1, Bytes(1000, 1));
    server.Reset();
    // Keeps sending until the loss is reported, at most 200 times. The frame in each round is what
    // lets the report come through.
    for (int i = 0; i < 200 && disconnects.empty(); ++i) {
        if (mgr->IsConnected(kLogic)) mgr->SendProtoMsg(1, 1, Bytes(1000, 1));
        Frame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    Frames(5, 0);
    // Sending and receiving can both run into the reset, yet the callback must run once.
    EXPECT_EQ(disconnects, std::vector<int>{kLogic});
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);

    // After a reset the same socket type can be connected again.
    TestServer again;
    Connect(again);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::Connected);
}

TEST_F(SocketClientTest, SocketOptionsNeedASocketAndATimeOutEndsASilentConnection) {
    // Registering a callback, even an empty one, opens no socket, so both option calls below still
    // throw.
    mgr->SetConnectCallback(kLogic, {});
    EXPECT_THROW(mgr->NoDelay(1, 10, 2, 1, kLogic), std::logic_error);
    EXPECT_THROW(mgr->SetTimeout(50, kLogic), std::logic_error);

    TestServer server;
    Connect(server);
    mgr->NoDelay(1, 10, 2, 1, kLogic);
    mgr->SetTimeout(50, kLogic);
    // The time-out applies from the next read on: one message, then silence.
    server.Send(ServerFrame(1, 1, {}));
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    // The time-out costs no data: the message that came before it is still handed out.
    EXPECT_EQ(handler->got.size(), 1u);
    EXPECT_EQ(mgr->GetStatus(kLogic), SocketStatus::DisConnect);
}

}  // namespace
