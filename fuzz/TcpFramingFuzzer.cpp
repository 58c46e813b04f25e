// TCP framing from arbitrary server bytes, end to end: a game connection of the socket manager
// (type 1) connects to a server on 127.0.0.1, which sends the input and closes. The receive thread
// frames it into messages (12-byte header, body), the main thread hands them out frame by frame,
// and the close ends the connection. Every input ends with the disconnect report, without a crash,
// a hang or a message larger than the receiver allows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <thread>

#include "FuzzSupport.h"
#include "core/CLogger.h"
#include "core/MainThreadRunner.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "net/ByteMsgPacket.h"
#include "net/SocketMgr.h"

namespace {

constexpr int kType = Framework::SocketType::LOGIC;

class CountingHandler final : public Framework::IMsgHandler {
public:
    void Handle(std::int16_t, std::int32_t, std::int32_t, std::span<const std::uint8_t> body, std::uint8_t,
                std::int32_t) override {
        if (body.size() > static_cast<std::size_t>(Framework::ByteMsgPacket::MAX_RECV_SIZE)) __builtin_trap();
        ++messages;
    }
    long long messages = 0;
};

struct Rig {
    Rig() {
        kivfuzz::QuietEngine();
        Framework::CLogger::enableLog = false;
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        if (Framework::MainThreadRunner::Instance() == nullptr) throw std::runtime_error("no main-thread runner");
        handler = std::make_shared<CountingHandler>();
        mgr = engine::SceneObject::Create("net")->AddComponent<Framework::SocketMgr>();
        mgr->Init(1000, handler);
        mgr->SetConnectCallback(kType, [this](int, bool ok) { connected = ok ? 1 : -1; });
        mgr->SetDisConnectCallback(kType, [this](int) { disconnected = true; });

        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        port = ntohs(addr.sin_port);
        player->Step(0);
    }

    // Frames until `done` holds; false after 15 seconds (generous: the machine may be busy).
    template <class Pred>
    bool Pump(Pred done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            player->Step(0);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
    std::shared_ptr<CountingHandler> handler;
    Framework::SocketMgr* mgr = nullptr;
    int listener = -1;
    int port = 0;
    int connected = 0;
    bool disconnected = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    rig.connected = 0;
    rig.disconnected = false;
    if (!rig.mgr->BeginConnect("127.0.0.1", rig.port, kType)) __builtin_trap();
    pollfd p{rig.listener, POLLIN, 0};
    if (::poll(&p, 1, 15000) <= 0) __builtin_trap();
    const int conn = ::accept4(rig.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0 || !rig.Pump([] { return rig.connected != 0; }) || rig.connected != 1) __builtin_trap();
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(conn, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client may close first, on a frame it refuses
        sent += static_cast<std::size_t>(n);
    }
    ::close(conn);
    // The connection ends with the close (or earlier, on a frame it refuses), and says so once.
    if (!rig.Pump([] { return rig.disconnected; })) {
        std::fprintf(stderr, "fuzz-tcp: no disconnect report; status %d, connected %d, messages %lld, sent %zu of %zu\n",
                     static_cast<int>(rig.mgr->GetStatus(kType)), rig.mgr->IsConnected(kType) ? 1 : 0,
                     rig.handler->messages, sent, size);
        __builtin_trap();
    }
    rig.player->Step(0);
    return 0;
}
