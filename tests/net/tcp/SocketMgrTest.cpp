// The socket manager: stamping, the per-frame budget, the log filter, queries, misuse and
// shutdown.
#include <gtest/gtest.h>

#include "net/tcp/TcpTestSupport.h"
#include "startup/GameDevice.h"

using namespace kivtest;
using Framework::SocketMgr;
using Framework::SocketStatus;
using engine::LogType;

namespace {

constexpr int kLogic = Framework::SocketType::LOGIC;

class SocketMgrTest : public SocketTest {};

TEST_F(SocketMgrTest, StampsSequenceNumbersAndUpTagsPerSocketType) {
    TestServer one, two;
    // A message handed over before the connection is up is dropped, but still counted.
    mgr->SetConnectCallback(kLogic, {});
    // Without a type argument the message goes to the logic socket. It uses up sequence number 0
    // and up-tag 0, which is why the first frame the server reads carries 1 and 1.
    mgr->SendEmptyMsg(9, 9);
    EXPECT_EQ(log->Count(LogType::Warning, "1 DisConnect!!!  Dispose IMsgPacket====> ExtId=9, CmdId=9"), 1);
    Connect(one, kLogic);
    Connect(two, 2);

    // Reads one frame and returns its sequence number and up-tag, so that each check compares both
    // cursors at once.
    auto next = [](TestServer& s) {
        ClientFrame f;
        EXPECT_TRUE(s.ReadFrame(f));
        return std::make_pair(f.seqNo, static_cast<int>(f.upTag));
    };
    using P = std::pair<std::int32_t, int>;
    for (int i = 1; i <= 3; ++i) mgr->SendEmptyMsg(1, 1, kLogic);
    mgr->SendEmptyMsg(1, 1, 2);
    EXPECT_EQ(next(one), P(1, 1));
    EXPECT_EQ(next(one), P(2, 2));
    EXPECT_EQ(next(one), P(3, 3));
    // Type 2 has cursors of its own and starts at 0, whatever the logic socket has sent.
    EXPECT_EQ(next(two), P(0, 0));

    mgr->ResetSeqNo(kLogic);
    mgr->SendEmptyMsg(1, 1);
    // Resetting the sequence number leaves the up-tag alone, which continues from 3 to 4.
    EXPECT_EQ(next(one), P(0, 4));
    // The value given is the number the next message carries, not the last one used.
    mgr->SetSeqNoCursur(500, kLogic);
    mgr->ResetUpTag(kLogic);
    mgr->SendEmptyMsg(1, 1);
    EXPECT_EQ(next(one), P(500, 0));

    // Up-tags run 0 ... 126: the 127th message of type 2 carries 126, the 128th 0 again.
    for (int i = 0; i < 127; ++i) mgr->SendEmptyMsg(1, 1, 2);
    P last;
    // One message was read above, so 126 more reads end at the 127th message, whose sequence
    // number is 126.
    for (int i = 0; i < 126; ++i) last = next(two);
    EXPECT_EQ(last, P(126, 126));
    // Only the up-tag wraps; the sequence number goes on to 127.
    EXPECT_EQ(next(two), P(127, 0));
}

TEST_F(SocketMgrTest, MisuseRaisesAndUnusedTypesAnswerDefaults) {
    // Sending on a type that was never used has no sequence number to stamp.
    EXPECT_THROW(mgr->SendEmptyMsg(1, 1, 7), std::out_of_range);
    // With cursors but no connection the message is dropped silently.
    mgr->ResetSeqNo(7);
    mgr->ResetUpTag(7);
    EXPECT_NO_THROW(mgr->SendProtoMsg(1, 1, Text("x"), 7));

    // Type 7 now has cursors but still answers like the types that were never touched, because
    // these queries depend on a connection.
    for (int type : {0, 2, 7, 9}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(mgr->GetStatus(type), SocketStatus::DisConnect);
        EXPECT_EQ(mgr->GetSocketVersion(type), 0);
        EXPECT_FALSE(mgr->IsConnected(type));
        EXPECT_EQ(mgr->GetStat(type), "");
        EXPECT_EQ(mgr->GetStatValue(type, 1, 1), 0.0);
        mgr->SetMtu(1400, type);  // nothing to tune, nothing created
        EXPECT_EQ(mgr->GetStatus(type), SocketStatus::DisConnect);
    }

    // Creating a connection needs the factory configuration that Init builds.
    Framework::SocketFactory::Reset();
    EXPECT_THROW(mgr->BeginConnect("127.0.0.1", 1, 3), std::logic_error);
    // The failed creation leaves the type in its unconnected state.
    EXPECT_EQ(mgr->GetStatus(3), SocketStatus::DisConnect);
}

TEST_F(SocketMgrTest, ThroughputBoundsMessagesPerConnectionAndFrame) {
    struct Case {
        int throughput;
        // The number of messages expected in each successive frame. With a throughput of 3, ten
        // messages come out as 3, 3, 3 and 1; a throughput of 0 still lets one through per frame.
        std::vector<std::size_t> perFrame;
    };
    const Case cases[] = {{3, {3, 3, 3, 1}}, {0, {1, 1, 1}}, {1, {1, 1}}};
    TestServer server;
    Connect(server);
    std::size_t sentTotal = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throughput);
        std::size_t count = 0;
        for (auto n : c.perFrame) count += n;
        mgr->bStop = true;
        log->Clear();
        for (std::size_t i = 0; i < count; ++i) server.Send(ServerFrame(1, 1, {}));
        // Waits until the receiver has logged all messages of this case. Starting the pump earlier
        // could leave a frame short of messages and blur the budget.
        ASSERT_TRUE(PumpUntil([&] { return log->Count(LogType::Log, "<== Receiver Message") == static_cast<int>(count); }));
        // While stopped, nothing is handed out.
        Frames(2, 0);
        // The handler's list is not cleared between cases, so the expected total keeps growing
        // across them.
        EXPECT_EQ(handler->got.size(), sentTotal);

        mgr->bStop = false;
        mgr->Throughput = c.throughput;
        for (auto n : c.perFrame) {
            Frame(0);
            sentTotal += n;
            EXPECT_EQ(handler->got.size(), sentTotal);
        }
        // One more frame shows that the queue is empty and nothing is delivered twice.
        Frame(0);
        EXPECT_EQ(handler->got.size(), sentTotal);
    }
}

TEST_F(SocketMgrTest, HandlerErrorsAreLoggedAndDispatchGoesOn) {
    TestServer server;
    Connect(server);
    handler->onMessage = [](const Received& r) {
        if (r.cmd == 1) throw std::runtime_error("bad script");
    };
    server.Send(ServerFrame(1, 1, {}));
    server.Send(ServerFrame(1, 2, {}));
    // The failing message is recorded as well, so two entries mean that the second one was still
    // dispatched after the error.
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 2; }));
    EXPECT_EQ(log->Count(LogType::Error, "ProcessReceiveQueue error:bad script"), 1);
    EXPECT_TRUE(mgr->IsConnected(kLogic));
}

TEST_F(SocketMgrTest, HandlerMayDisconnectInTheMiddleOfDispatch) {
    TestServer server;
    Connect(server);
    // Holds the messages back until all five have arrived, so that the disconnect happens with
    // four still waiting.
    mgr->bStop = true;
    handler->onMessage = [this](const Received&) { mgr->DisConnect(kLogic); };
    for (int i = 0; i < 5; ++i) server.Send(ServerFrame(1, static_cast<std::uint8_t>(i), Text("body")));
    ASSERT_TRUE(PumpUntil([&] { return log->Count(LogType::Log, "<== Receiver Message") == 5; }));
    mgr->bStop = false;
    Frames(3, 0);
    // The disconnect in the handler discards the four waiting messages; none is handed out in this
    // frame or a later one.
    EXPECT_EQ(handler->got.size(), 1u);
    EXPECT_EQ(disconnects, std::vector<int>{kLogic});
    EXPECT_TRUE(server.SeesClientClose());
}

TEST_F(SocketMgrTest, IgnoredOpcodesWriteNoNetworkLogLines) {
    // The extension id forms the high part and the command the low byte: 3 * 256 + 7 = 775.
    EXPECT_EQ(SocketMgr::GetOpCode(3, 7), 775);
    EXPECT_TRUE(SocketMgr::NeedLog(3, 7));
    SocketMgr::IgnoreLog(3, 7);
    EXPECT_FALSE(SocketMgr::NeedLog(3, 7));
    EXPECT_TRUE(SocketMgr::NeedLog(3, 8));
    // 259 has the same low byte as 3, so cutting the id down to one byte would wrongly silence it.
    EXPECT_TRUE(SocketMgr::NeedLog(259, 7));  // ids above a byte cannot be silenced

    TestServer server;
    Connect(server);
    mgr->SendEmptyMsg(3, 7);
    mgr->SendEmptyMsg(3, 8);
    server.Send(ServerFrame(3, 7, {}));
    server.Send(ServerFrame(3, 8, {}));
    ClientFrame f;
    ASSERT_TRUE(server.ReadFrame(f));
    ASSERT_TRUE(server.ReadFrame(f));
    // Both directions must have finished before the lines are counted, as a count of 0 taken too
    // early would pass without proving anything.
    ASSERT_TRUE(PumpUntil([&] { return handler->got.size() == 2; }));
    EXPECT_EQ(log->Count(LogType::Log, "extId=3,cmd=7"), 0);
    // Both messages are empty, yet the sizes differ: 9 for the send header here, 8 for the receive
    // header below.
    EXPECT_EQ(log->Count(LogType::Log, "==> Sender Auto Serialize Message,extId=3,cmd=8,size=9"), 1);
    EXPECT_EQ(log->Count(LogType::Log, "<== Receiver Message, socketClient version=1,extId=3,cmd=8,status=0,size=8"), 1);
}

TEST_F(SocketMgrTest, DisposeEndsEveryConnectionAndStopsThePump) {
    TestServer one, two;
    Connect(one, kLogic);
    Connect(two, 3);
    // Leaves one received message undelivered, so the test can show that Dispose drops it.
    mgr->bStop = true;
    one.Send(ServerFrame(1, 1, {}));
    ASSERT_TRUE(PumpUntil([&] { return log->Count(LogType::Log, "<== Receiver Message") == 1; }));

    mgr->Dispose();
    // Both callbacks have run by the time Dispose returns, the logic socket first and then type 3.
    EXPECT_EQ(disconnects, (std::vector<int>{kLogic, 3}));
    EXPECT_TRUE(one.SeesClientClose());
    EXPECT_TRUE(two.SeesClientClose());
    // Disposed: nothing is connected, the pump stays off, creating a connection is refused.
    for (int type : {kLogic, 3, 5}) EXPECT_FALSE(mgr->IsConnected(type));
    // Clearing the stop flag does not bring a disposed manager back to work.
    mgr->bStop = false;
    Frames(3, 0);
    EXPECT_TRUE(handler->got.empty());
    EXPECT_THROW(mgr->BeginConnect(one.ip(), one.port(), kLogic), std::logic_error);
    EXPECT_THROW(mgr->SendEmptyMsg(1, 1), std::logic_error);
}

TEST_F(SocketMgrTest, QuitClosesEveryConnection) {
    mgr->sceneObject().AddComponent<Framework::GameDevice>();
    TestServer server;
    Connect(server);
    std::vector<bool> runningAtDisconnect;
    // Records the running flag at the moment of the disconnect. The single false expected below
    // means that the flag is cleared before the connection is closed, and that the callback runs
    // once.
    mgr->SetDisConnectCallback(kLogic, [&](int) { runningAtDisconnect.push_back(Framework::GameDevice::isRunning); });
    player->Shutdown();
    mgr = nullptr;  // destroyed with every other object
    EXPECT_EQ(runningAtDisconnect, std::vector<bool>{false});
    EXPECT_TRUE(server.SeesClientClose());
}

}  // namespace
