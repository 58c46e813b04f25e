// A small game server on the loopback interface, a recording message handler and a fixture with a
// player on a manual clock and a socket manager on a scene object.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/CLogger.h"
#include "core/MainThreadRunner.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "net/NetTestSupport.h"
#include "net/SocketFactory.h"
#include "net/SocketMgr.h"

namespace kivtest {

using nettest::Bytes;
using nettest::ClientFrame;
using nettest::GetBE;
using nettest::PutBE;
using nettest::ServerFrame;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A listening socket on 127.0.0.1 or ::1 (port chosen by the system) and the one connection it
// accepted. Every wait is bounded.
class TestServer {
public:
    explicit TestServer(bool ipv6 = false, int backlog = 16) : ipv6_(ipv6) {
        listen_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        port_ = nettest::BindLoopback(listen_, ipv6);
        if (::listen(listen_, backlog) != 0) throw std::runtime_error("listen");
    }
    ~TestServer() {
        Close();
        for (int fd : fillers_) ::close(fd);
        if (listen_ >= 0) ::close(listen_);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string ip() const { return ipv6_ ? "::1" : "127.0.0.1"; }

    // Fills the accept queue (listen with backlog 0 first) so that a further connect hangs.
    void FillBacklog() {
        for (int i = 0; i < 64; ++i) {
            int fd = ::socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&ss), &len);
            ::connect(fd, reinterpret_cast<sockaddr*>(&ss), len);
            fillers_.push_back(fd);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) return;  // this one hangs: the queue is full
        }
        throw std::runtime_error("could not fill the accept queue");
    }

    bool Accept(int timeoutMs = 5000) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return conn_ >= 0;
    }
    bool HasPendingConnection(int timeoutMs) {
        pollfd p{listen_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    void Send(const Bytes& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(conn_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("server send failed");
            sent += static_cast<std::size_t>(n);
        }
    }

    // Exactly n bytes, or fewer when the client closed or nothing came for timeoutMs.
    Bytes Recv(std::size_t n, int timeoutMs = 5000) {
        Bytes out(n);
        std::size_t got = 0;
        while (got < n) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            ssize_t r = ::recv(conn_, out.data() + got, n - got, 0);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }

    // The next client frame; false when it did not come complete.
    bool ReadFrame(ClientFrame& f, int timeoutMs = 5000) {
        Bytes h = Recv(nettest::kClientHeaderSize, timeoutMs);
        if (h.size() != nettest::kClientHeaderSize) return false;
        f = nettest::ParseClientHeader(h.data());
        const std::size_t bodyLen = static_cast<std::size_t>(f.size - 9);
        f.body = Recv(bodyLen, timeoutMs);
        return f.body.size() == bodyLen;
    }

    // True when the client closed its side within the time.
    bool SeesClientClose(int timeoutMs = 5000) {
        std::uint8_t b;
        pollfd p{conn_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        ssize_t r = ::recv(conn_, &b, 1, 0);
        return r == 0 || (r < 0 && errno == ECONNRESET);
    }

    void Close() {
        if (conn_ >= 0) ::close(conn_);
        conn_ = -1;
    }
    // Closes with a reset instead of an orderly close.
    void Reset() {
        linger l{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }

private:
    bool ipv6_;
    int listen_ = -1;
    int conn_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

struct Received {
    std::int16_t resultCode;
    std::int32_t extId, cmd;
    Bytes body;
    std::uint8_t downTag;
    std::int32_t type;
};

class RecordingHandler : public Framework::IMsgHandler {
public:
    void Handle(std::int16_t resultCode, std::int32_t extId, std::int32_t cmd, std::span<const std::uint8_t> data,
                std::uint8_t downTag, std::int32_t connType) override {
        got.push_back({resultCode, extId, cmd, Bytes(data.begin(), data.end()), downTag, connType});
        if (onMessage) onMessage(got.back());
    }
    std::vector<Received> got;
    std::function<void(const Received&)> onMessage;
};

// A player on a manual clock with a socket manager on a scene object and the logger started.
// Frames run with no game time passing unless a test asks for it, so the connect watch stays
// quiet while a test waits for real sockets.
class SocketTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetDataPath(dir.str() + "/data");
        Framework::CLogger::ResetForTesting();
        Framework::CLogger::Init();
        Framework::SocketMgr::ClearIgnoreLog();
        // The start-up creates the runner before any connection exists.
        SingletonSpawningScenelet<Framework::MainThreadRunner>::ResetQuittingForTesting();
        ASSERT_NE(Framework::MainThreadRunner::Instance(), nullptr);
        handler = std::make_shared<RecordingHandler>();
        mgr = engine::SceneObject::Create("net")->AddComponent<Framework::SocketMgr>();
        mgr->Init(1000, handler);
        Frame(0);
    }
    void TearDown() override {
        if (mgr != nullptr && !mgr->IsDisposed()) mgr->Dispose();
        player.reset();
        Framework::SocketFactory::Reset();
        Framework::SocketMgr::ClearIgnoreLog();
        Framework::CLogger::enableLog = true;
        Framework::CLogger::ResetForTesting();
        EngineTest::TearDown();
    }

    // Runs frames (no game time) until `done` holds or a few real seconds have passed.
    template <class Pred>
    bool PumpUntil(Pred done, int timeoutMs = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Frame(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Connects `type` to the server and accepts; connect outcomes are recorded.
    void Connect(TestServer& server, int type = Framework::SocketType::LOGIC) {
        mgr->SetConnectCallback(type, [this](int t, bool ok) { connects.push_back({t, ok}); });
        mgr->SetDisConnectCallback(type, [this](int t) { disconnects.push_back(t); });
        const std::size_t before = connects.size();
        ASSERT_TRUE(mgr->BeginConnect(server.ip(), server.port(), type));
        ASSERT_TRUE(PumpUntil([&] { return connects.size() > before; }));
        ASSERT_TRUE(connects.back().second);
        ASSERT_TRUE(server.Accept());
    }

    Framework::SocketMgr* mgr = nullptr;
    std::shared_ptr<RecordingHandler> handler;
    std::vector<std::pair<int, bool>> connects;
    std::vector<int> disconnects;
};

}  // namespace kivtest
