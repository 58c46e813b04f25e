// Networking from scripts: real scripts in a bound state drive the socket manager over TCP against
// a small server and over KCP (type 10) against the loopback battle server, and make HTTP requests
// with delegate callbacks against a local HTTP server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "bindings/NamedEntries.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "net/HttpConnection.h"
#include "net/KcpConnector.h"
#include "net/kcp/BattleServer.h"
#include "net/tcp/TcpTestSupport.h"
#include "startup/DelegateFactoryUtil.h"
#include "support/HttpTestServer.h"
#include "support/ScriptTestSupport.h"

using engine::LogType;
using Framework::SocketStatus;

namespace {

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    kivtest::TestServer probe;
    return probe.port();
}

// A socket manager on a scene object and a script state prepared as the script host prepares it.
class NetScriptTest : public kivtest::SocketTest {
protected:
    void SetUp() override {
        kivtest::SocketTest::SetUp();
        L.AddSearchFolder(std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua");
        Framework::NamedEntries::Require<void(lunex::LuaState&)>("LuaBinder", "Bind")(L);
        Framework::DelegateFactoryUtil::Init();
        L.Start();
        ASSERT_EQ(Run(R"(
            mgr = Framework.SocketMgr.Instance
            owner = {}
            got, events = {}, {}
            -- One line per message: result code, extension id, command, body length:body (zero
            -- bytes shown as ~), down-tag, socket type.
            function record(self, rc, ext, cmd, body, down, st)
                assert(self == owner, "the table comes first")
                got[#got + 1] = table.concat({rc, ext, cmd, #body .. ":" .. body:gsub("%z", "~"), down, st}, " ")
                if cmd == 66 then error("handler failed") end
            end
            function onConnect(st, ok) events[#events + 1] = "connect " .. st .. " " .. tostring(ok) end
            function onDisconnect(self, st)
                assert(self == owner, "the table comes first")
                events[#events + 1] = "disconnect " .. st
            end
        )"), "");
    }

    std::string Run(const std::string& code) { return kivtest::ScriptError(L, code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(L, expr); }
    void SetEndpoint(const std::string& ip, int port) { ASSERT_EQ(Run("ip, port = '" + ip + "', " + std::to_string(port)), ""); }
    // Frames until the script has seen n events / n messages.
    bool EventsReach(int n) { return PumpUntil([&] { return Text("#events") == std::to_string(n); }); }
    bool MessagesReach(int n) { return PumpUntil([&] { return Text("#got") == std::to_string(n); }); }

    lunex::LuaFileLoader loader;
    lunex::LuaState L;
};

}  // namespace

TEST_F(NetScriptTest, TcpMessagesBothWaysThroughTheScriptHandler) {
    kivtest::TestServer server;
    SetEndpoint(server.ip(), server.port());
    ASSERT_EQ(Run(R"(
        mgr:Init(100, record, owner)
        mgr:SetConnectCallback(1, onConnect)
        mgr:SetDisConnectCallback(1, onDisconnect, owner)
        assert(mgr:GetStatus(1) == Framework.SocketStatus.DisConnect)
        assert(mgr:BeginConnect(ip, port, 1) == true)
        assert(mgr:GetStatus(1) == Framework.SocketStatus.Connecting)
    )"), "");
    EXPECT_EQ(mgr->Throughput, 100);
    ASSERT_TRUE(EventsReach(1));
    EXPECT_EQ(Text("events[1]"), "connect 1 true");
    EXPECT_EQ(Text("mgr:IsConnected(1) and mgr:GetStatus(1) == Framework.SocketStatus.Connected"), "true");
    ASSERT_TRUE(server.Accept());

    ASSERT_EQ(Run(R"(
        mgr:SendProtoMsg(3, 7, "ab\0c")
        mgr:SendSysMsg(-5, 255, "zz", 1)
        mgr:SendEmptyMsg(4, 9)
    )"), "");
    kivtest::ClientFrame f;
    ASSERT_TRUE(server.ReadFrame(f));
    EXPECT_EQ(f.size, 9 + 4);
    EXPECT_EQ(f.seqNo, 0);
    EXPECT_EQ(f.upTag, 0);
    EXPECT_EQ(f.extId, 3);
    EXPECT_EQ(f.cmd, 7);
    EXPECT_EQ(f.body, (kivtest::Bytes{'a', 'b', 0, 'c'}));
    ASSERT_TRUE(server.ReadFrame(f));
    EXPECT_EQ(f.seqNo, 1);
    EXPECT_EQ(f.upTag, 1);
    EXPECT_EQ(f.extId, -5);
    EXPECT_EQ(f.cmd, 255);
    EXPECT_EQ(f.body, kivtest::Text("zz"));
    ASSERT_TRUE(server.ReadFrame(f));
    EXPECT_EQ(f.seqNo, 2);
    EXPECT_EQ(f.extId, 4);
    EXPECT_TRUE(f.body.empty());

    // Header fields with a zero byte in the body; a handler error is logged and the next message
    // still reaches the script.
    kivtest::Bytes body{'x', 0, 'y'};
    server.Send(kivtest::ServerFrame(-2, 5, body, -300, 9));
    server.Send(kivtest::ServerFrame(1, 66, {}));
    server.Send(kivtest::ServerFrame(1, 2, {}));
    ASSERT_TRUE(MessagesReach(3));
    EXPECT_EQ(Text("got[1]"), "-300 -2 5 3:x~y 9 1");
    EXPECT_EQ(Text("got[2]"), "0 1 66 0: 0 1");
    EXPECT_EQ(Text("got[3]"), "0 1 2 0: 0 1");
    EXPECT_EQ(log->Count(LogType::Error, "handler failed"), 1);

    // The server goes away: the script disconnect callback fires once, with its table.
    server.Close();
    ASSERT_TRUE(EventsReach(2));
    EXPECT_EQ(Text("events[2]"), "disconnect 1");
    EXPECT_EQ(Text("mgr:GetStatus(1) == Framework.SocketStatus.DisConnect"), "true");
    Frame(0);
    EXPECT_EQ(Text("#events"), "2");
}

TEST_F(NetScriptTest, TcpConnectFailuresReachTheScriptCallbacks) {
    kivtest::TestServer server;
    SetEndpoint(server.ip(), server.port());
    // A refused connect through a delegate made by the callback type's own constructor: failure,
    // no disconnect.
    ASSERT_EQ(Run(R"(
        mgr:Init(1, record, owner)
        mgr:SetConnectCallback(2, System.Action_int_bool(onConnect))
        mgr:SetDisConnectCallback(2, onDisconnect, owner)
        assert(mgr:BeginConnect(ip, )" + std::to_string(ClosedPort()) + R"(, 2))
    )"), "");
    ASSERT_TRUE(EventsReach(1));
    EXPECT_EQ(Text("events[1]"), "connect 2 false");

    // A script connect callback that fails on success: the connection is torn down (the
    // disconnect callback fires) and the connect callbacks report failure.
    ASSERT_EQ(Run(R"(
        mgr:SetConnectCallback(3, function(self, st, ok)
            assert(self == owner)
            onConnect(st, ok)
            if ok then error("connect handler failed") end
        end, owner)
        mgr:SetDisConnectCallback(3, onDisconnect, owner)
        assert(mgr:BeginConnect(ip, port, 3))
    )"), "");
    ASSERT_TRUE(EventsReach(4));
    EXPECT_EQ(Text("table.concat(events, ',', 2)"), "connect 3 true,disconnect 3,connect 3 false");
    EXPECT_EQ(Text("mgr:IsConnected(3)"), "false");

    // Clearing a script callback: the next attempt reports nothing to the script.
    ASSERT_EQ(Run("mgr:SetConnectCallback(2, nil); mgr:SetConnectCallback(3, nil, nil)"), "");
    ASSERT_EQ(Run("assert(mgr:BeginConnect(ip, " + std::to_string(ClosedPort()) + ", 2))"), "");
    ASSERT_TRUE(PumpUntil([&] { return mgr->GetStatus(2) == SocketStatus::DisConnect; }));
    EXPECT_EQ(Text("#events"), "4");
}

TEST_F(NetScriptTest, ScriptInterfaceMisuseAndQueries) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"mgr:Init()", "invalid arguments to method: Framework.SocketMgr.Init"},
        {"mgr:Init(1, 5)", "bad argument #2 to 'Init' (function expected, got number)"},
        {"mgr:SetConnectCallback(1, 'x')", "bad argument #2 to 'SetConnectCallback' (System.Action`2[int,bool] expected"},
        {"mgr:SetDisConnectCallback(1, record, 5)", "bad argument #3 to 'SetDisConnectCallback' (table expected"},
        {"mgr:SendProtoMsg(1, 2, {}, 1)", "bad argument #3 to 'SendProtoMsg' (byte[] expected, got table)"},
        // A property assignment names the property it failed on.
        {"mgr.Throughput = 'x'", "bad value for property Throughput (number expected, got string)"},
        // A type with neither a connection nor cursors has no sequence number to stamp.
        {"mgr:SendEmptyMsg(1, 2, 7)", "socket type 7 has no sequence number yet"},
    };
    for (const Case& c : cases) {
        const std::string error = Run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
    }

    EXPECT_EQ(Text("Framework.SocketMgr.GetOpCode(3, 7)"), "775");
    EXPECT_EQ(Run("mgr:IgnoreLog(3, 7); assert(not mgr:NeedLog(3, 7)); assert(mgr:NeedLog(3, 8))"), "");
    EXPECT_EQ(Text("Framework.SocketStatus.IntToEnum(2) == Framework.SocketStatus.Connected"), "true");
    EXPECT_EQ(Text("mgr:GetSocketVersion(4) .. ' ' .. mgr:GetStat(4) .. '|' .. mgr:GetStatValue(4, 1, 1)"), "0 |0");
    EXPECT_EQ(Run("mgr.bStop = true; mgr.Throughput = 3"), "");
    EXPECT_TRUE(mgr->bStop);
    EXPECT_EQ(mgr->Throughput, 3);
    EXPECT_EQ(Text("Framework.SocketMgr.Exists and Framework.SocketMgr.Instance == mgr"), "true");

    // Disposed from a script: nothing is connected any more, and creating a connection fails.
    EXPECT_EQ(Run("mgr:Dispose()"), "");
    EXPECT_EQ(Text("mgr:IsConnected(1)"), "false");
    EXPECT_NE(Run("mgr:BeginConnect('127.0.0.1', 1, 1)").find("disposed"), std::string::npos);
}

class NetScriptKcpTest : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        Framework::KcpConnector::SetDeadline(std::chrono::milliseconds(400));
    }
    void TearDown() override {
        NetScriptTest::TearDown();
        Framework::KcpConnector::SetDeadline(Framework::KcpConnector::kDefaultDeadline);
    }
};

TEST_F(NetScriptKcpTest, KcpMessagesBothWaysAndServerClose) {
    kcptest::ServerOptions options;
    options.echo = true;
    kcptest::BattleServer server(options);
    SetEndpoint(server.ip(), server.port());
    ASSERT_EQ(Run(R"(
        mgr:Init(100, record, owner)
        mgr:SetConnectCallback(10, function(self, st, ok) assert(self == owner); onConnect(st, ok) end, owner)
        mgr:SetDisConnectCallback(10, function(st) onDisconnect(owner, st) end)
        assert(mgr:BeginConnect(ip, port, 10))
    )"), "");
    ASSERT_TRUE(EventsReach(1));
    EXPECT_EQ(Text("events[1]"), "connect 10 true");
    EXPECT_EQ(Text("mgr:IsConnected(10) and mgr:GetStatus(10) == Framework.SocketStatus.Connected"), "true");

    ASSERT_EQ(Run(R"(
        mgr:SendProtoMsg(3, 7, "fi\0rst", 10)
        mgr:SendEmptyMsg(4, 9, 10)
    )"), "");
    ASSERT_TRUE(kcptest::WaitUntil([&] { return server.ReceivedCount() == 2; }));
    auto sent = server.Received();
    EXPECT_EQ(sent[0].seqNo, 0);
    EXPECT_EQ(sent[0].extId, 3);
    EXPECT_EQ(sent[0].cmd, 7);
    EXPECT_EQ(sent[0].body, (kcptest::Bytes{'f', 'i', 0, 'r', 's', 't'}));
    EXPECT_EQ(sent[1].seqNo, 1);
    EXPECT_EQ(sent[1].upTag, 1);
    EXPECT_TRUE(sent[1].body.empty());

    // The echoes, then a pushed message with every header field set.
    ASSERT_TRUE(MessagesReach(2));
    server.Push(kcptest::ServerFrame(-2, 5, {'x'}, -300, 9));
    ASSERT_TRUE(MessagesReach(3));
    EXPECT_EQ(Text("got[1]"), "0 3 7 6:fi~rst 0 10");
    EXPECT_EQ(Text("got[2]"), "0 4 9 0: 0 10");
    EXPECT_EQ(Text("got[3]"), "-300 -2 5 1:x 9 10");

    // The server's close command reaches the script's disconnect callback on the next frame.
    server.SendClose();
    ASSERT_TRUE(kcptest::WaitUntil([&] { return !mgr->IsConnected(10); }));
    ASSERT_TRUE(EventsReach(2));
    EXPECT_EQ(Text("events[2]"), "disconnect 10");
}

TEST_F(NetScriptKcpTest, SilentBattleServerFailsTheScriptConnect) {
    kcptest::BattleServer server(kcptest::Silent());
    SetEndpoint(server.ip(), server.port());
    ASSERT_EQ(Run(R"(
        mgr:Init(1, record)
        mgr:SetConnectCallback(10, onConnect)
        assert(mgr:BeginConnect(ip, port, 10))
    )"), "");
    ASSERT_TRUE(EventsReach(1));
    EXPECT_EQ(Text("events[1]"), "connect 10 false");
    EXPECT_EQ(Text("mgr:GetStatus(10) == Framework.SocketStatus.DisConnect"), "true");
}

TEST_F(NetScriptTest, HttpRequestsCallDelegatesAndPlainFunctions) {
    httplib::Server http;
    http.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    std::thread httpThread;
    const int httpPort = kivtest::StartHttpServer(http, httpThread);
    engine::SceneObject::Create("start")->AddComponent<Framework::HttpConnection>();
    ASSERT_EQ(Run("base = '" + kivtest::HttpUrl(httpPort, "") + "'"), "");
    // One request at a time: the test server's workers do not overlap.
    ASSERT_EQ(Run(R"(
        local cb = Framework.HttpConnCallback(function(self, ok, text)
            assert(self == owner)
            events[#events + 1] = "delegate " .. tostring(ok) .. " " .. text
        end, owner)
        Framework.HttpConnection.Instance:RequestWithForm(base .. "/hello", nil, cb)
    )"), "");
    bool done = PumpUntil([&] { return Text("#events") == "1"; });
    if (done) {
        EXPECT_EQ(Run(R"(
            Framework.HttpConnection.Instance:RequestWithForm(base .. "/hello", nil, function(ok, text)
                events[#events + 1] = "function " .. tostring(ok) .. " " .. text
            end, 5)
        )"), "");
        done = PumpUntil([&] { return Text("#events") == "2"; });
    }
    kivtest::StopHttpServer(http, httpThread);
    ASSERT_TRUE(done);
    EXPECT_EQ(Text("table.concat(events, ',')"), "delegate true hello,function true hello");

    // A delegate of another type is no HttpConnCallback.
    EXPECT_NE(Run("Framework.HttpConnection.Instance:RequestWithForm(base, nil, System.Action_int(print))")
                  .find("invalid arguments to method: Framework.HttpConnection.RequestWithForm"),
              std::string::npos);
}
