// A battle server on the loopback interface built on the project's own KCP endpoint, and a lossy
// UDP relay to put between it and the client. Both run a thread of their own; every wait is
// bounded.
//
// The server answers the handshake (70 -> 71 + conversation id, 72 confirms), then runs one
// conversation: it records the client's game messages, pushes messages to the client, echoes on
// request, sends the close command 75 and counts the client's close datagrams. Options make it
// silent, give it a malformed answer, refuse the handshake or ignore the confirmation.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/ByteBuf.h"
#include "net/Kcp.h"
#include "net/NetTestSupport.h"

namespace kcptest {

using nettest::Bytes;
using nettest::ClientFrame;
using nettest::GetBE;
using nettest::PutBE;
using nettest::ServerFrame;

inline std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

inline std::optional<ClientFrame> ParseClientFrame(const Bytes& m) {
    if (m.size() < nettest::kClientHeaderSize) return std::nullopt;
    ClientFrame f = nettest::ParseClientHeader(m.data());
    f.body.assign(m.begin() + nettest::kClientHeaderSize, m.end());
    return f;
}

// A raw 24-byte segment header with only conv and cmd set.
inline Bytes RawSegment(std::int32_t conv, std::uint8_t cmd) {
    Bytes out;
    PutBE(out, static_cast<std::uint32_t>(conv), 4);
    out.push_back(cmd);
    out.resize(24, 0);
    return out;
}

// A UDP socket bound to a loopback port the system chooses.
class UdpSocket {
public:
    explicit UdpSocket(bool ipv6 = false) : ipv6_(ipv6) {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        port_ = nettest::BindLoopback(fd_, ipv6);
    }
    ~UdpSocket() { ::close(fd_); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    int port() const { return port_; }
    std::string ip() const { return ipv6_ ? "::1" : "127.0.0.1"; }
    int fd() const { return fd_; }

    struct Datagram {
        Bytes data;
        sockaddr_storage from{};
        socklen_t fromLen = 0;
    };
    // The next datagram, or none within timeoutMs.
    std::optional<Datagram> Receive(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        Datagram d;
        d.data.resize(65536);
        d.fromLen = sizeof d.from;
        ssize_t n = ::recvfrom(fd_, d.data.data(), d.data.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&d.from), &d.fromLen);
        if (n < 0) return std::nullopt;
        d.data.resize(static_cast<std::size_t>(n));
        return d;
    }
    void SendTo(const Bytes& data, const sockaddr_storage& to, socklen_t toLen) {
        ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), toLen);
    }
    // Sends to this socket's own loopback address and `port`.
    void SendToPort(const Bytes& data, int port) {
        sockaddr_storage to;
        const socklen_t len = nettest::LoopbackAddress(ipv6_, port, to);
        SendTo(data, to, len);
    }

private:
    bool ipv6_;
    int fd_ = -1;
    int port_ = 0;
};

// Waits, polling, until `done` holds or timeoutMs passed.
template <class Pred>
bool WaitUntil(Pred done, int timeoutMs = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct ServerOptions {
    std::int32_t conv = 0x01020304;
    // Never answers anything.
    bool silent = false;
    // The handshake answer; empty: 71 followed by conv.
    Bytes answer;
    // Answers the request with the raw command 73 instead.
    bool refuse = false;
    // Stops reading the handshake conversation once it has answered: the confirmation is never
    // acknowledged.
    bool ignoreConfirmation = false;
    // Pushes this message the moment the confirmation arrives.
    std::optional<Bytes> pushOnConnect;
    // Answers every client message with a frame of the same extId and cmd and the same body.
    bool echo = false;
};

inline ServerOptions Silent() {
    ServerOptions o;
    o.silent = true;
    return o;
}
inline ServerOptions Answer(Bytes answer) {
    ServerOptions o;
    o.answer = std::move(answer);
    return o;
}
inline ServerOptions Refusing() {
    ServerOptions o;
    o.refuse = true;
    return o;
}
inline ServerOptions NeverAcknowledging() {
    ServerOptions o;
    o.ignoreConfirmation = true;
    return o;
}

class BattleServer {
public:
    explicit BattleServer(ServerOptions options = {}, bool ipv6 = false) : options_(std::move(options)), socket_(ipv6) {
        handshake_ = std::make_unique<Endpoint>(0, *this);
        thread_ = std::thread([this] { Run(); });
    }
    ~BattleServer() {
        stop_ = true;
        thread_.join();
    }
    BattleServer(const BattleServer&) = delete;
    BattleServer& operator=(const BattleServer&) = delete;

    int port() const { return socket_.port(); }
    std::string ip() const { return socket_.ip(); }
    std::int32_t conv() const { return options_.conv; }

    // Queues a game message for the client (sent on the server thread).
    void Push(Bytes frame) {
        std::lock_guard lock(mutex_);
        outbox_.push_back(std::move(frame));
    }
    // Sends the close command 75 on the conversation, once, past the endpoint.
    void SendClose() {
        std::lock_guard lock(mutex_);
        sendClose_ = true;
    }
    std::vector<ClientFrame> Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t ReceivedCount() {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    // Sends the datagram that carried the handshake answer once more, byte for byte, as a
    // duplicating link or a retransmission would.
    void ResendAnswer() {
        std::lock_guard lock(mutex_);
        resendAnswer_ = true;
    }
    int RequestsSeen() const { return requests_.load(); }
    int ConfirmationsSeen() const { return confirmations_.load(); }
    int CloseDatagramsSeen() const { return closes_.load(); }
    // Raw datagrams that reached the server.
    int DatagramsSeen() const { return datagrams_.load(); }
    bool Connected() const { return confirmations_.load() > 0; }

private:
    struct Endpoint : Framework::IKcpOutput {
        Endpoint(std::int32_t conv, BattleServer& server) : server(server), kcp(conv, *this) {
            kcp.NoDelay(1, 10, 2, 1);
            kcp.WndSize(512, 512);
        }
        void Output(Framework::ByteBuf msg, Framework::Kcp&, const std::any&) override {
            const auto& raw = *msg.GetRaw();
            Bytes datagram(raw.begin(), raw.begin() + msg.ReadableBytes());
            if (kcp.Conv() == 0) server.NoteHandshakeOutput(datagram);
            server.SendToClient(datagram);
        }
        BattleServer& server;
        Framework::Kcp kcp;
    };

    void SendToClient(const Bytes& data) {
        if (haveClient_) socket_.SendTo(data, client_, clientLen_);
    }

    // Keeps the first handshake datagram with a data segment: the one carrying the answer.
    void NoteHandshakeOutput(const Bytes& datagram) {
        if (!answerDatagram_.empty()) return;
        for (std::size_t at = 0; at + 24 <= datagram.size(); at += 24 + GetBE(datagram.data() + at + 20, 4)) {
            if (datagram[at + 4] == Framework::Kcp::IKCP_CMD_PUSH) {
                answerDatagram_ = datagram;
                return;
            }
        }
    }

    void SendMessage(Endpoint& ep, const Bytes& m) {
        Framework::ByteBuf buf{Framework::ByteBuf::Array(m)};
        ep.kcp.Send(buf);
    }

    void Run() {
        while (!stop_) {
            for (int wait = 1; auto d = socket_.Receive(wait); wait = 0) {
                if (options_.silent) continue;
                ++datagrams_;
                client_ = d->from;
                clientLen_ = d->fromLen;
                haveClient_ = true;
                Input(d->data);
            }
            Tick();
        }
    }

    void Input(const Bytes& data) {
        if (data.size() < 24) return;
        auto conv = static_cast<std::int32_t>(GetBE(data.data(), 4));
        if (data[4] == Framework::Kcp::IKCP_CMD_CLOSE_CONNECTION) {
            ++closes_;
            return;
        }
        Framework::ByteBuf buf{Framework::ByteBuf::Array(data)};
        if (conv == 0) {
            if (options_.ignoreConfirmation && answered_) return;
            handshake_->kcp.Input(buf);
        } else if (session_ && conv == options_.conv) {
            session_->kcp.Input(buf);
        }
    }

    void Tick() {
        std::int64_t now = NowMs();
        Drain(handshake_->kcp, [&](const Bytes& m) {
            if (m.empty()) return;
            if (m[0] == 70) {
                ++requests_;
                if (options_.refuse) {
                    SendToClient(RawSegment(0, Framework::Kcp::IKCP_CMD_OPEN_CONNECTION_ERROR));
                    return;
                }
                Bytes answer = options_.answer;
                if (answer.empty()) {
                    answer.push_back(71);
                    PutBE(answer, static_cast<std::uint32_t>(options_.conv), 4);
                }
                SendMessage(*handshake_, answer);
                answered_ = true;
            } else if (m[0] == 72) {
                if (!session_) session_ = std::make_unique<Endpoint>(options_.conv, *this);
                // Acknowledge the confirmation at once, then (maybe) push on the new conversation:
                // both datagrams leave back to back.
                handshake_->kcp.Update(now);
                handshake_->kcp.Flush();
                ++confirmations_;
                if (options_.pushOnConnect) {
                    SendMessage(*session_, *options_.pushOnConnect);
                    session_->kcp.Update(now);
                    session_->kcp.Flush();
                }
            }
        });
        handshake_->kcp.Update(now);
        if (!session_) return;

        std::deque<Bytes> outbox;
        bool sendClose = false;
        bool resendAnswer = false;
        {
            std::lock_guard lock(mutex_);
            outbox.swap(outbox_);
            sendClose = std::exchange(sendClose_, false);
            resendAnswer = std::exchange(resendAnswer_, false);
        }
        if (resendAnswer && !answerDatagram_.empty()) SendToClient(answerDatagram_);
        for (const Bytes& m : outbox) SendMessage(*session_, m);
        Drain(session_->kcp, [&](const Bytes& m) {
            auto f = ParseClientFrame(m);
            if (!f) return;
            if (options_.echo) SendMessage(*session_, ServerFrame(f->extId, f->cmd, f->body));
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(*f));
        });
        session_->kcp.Update(now);
        if (options_.echo) session_->kcp.Flush();
        if (sendClose) SendToClient(RawSegment(options_.conv, Framework::Kcp::IKCP_CMD_CLOSE_CONNECTION));
    }

    static void Drain(Framework::Kcp& kcp, const std::function<void(const Bytes&)>& onMessage) {
        for (int n = kcp.PeekSize(); n > 0; n = kcp.PeekSize()) {
            Framework::ByteBuf msg(n);
            if (kcp.Receive(msg) < 1) return;
            const auto& raw = *msg.GetRaw();
            onMessage(Bytes(raw.begin(), raw.begin() + msg.WriterIndex()));
        }
    }

    ServerOptions options_;
    UdpSocket socket_;
    std::unique_ptr<Endpoint> handshake_;
    std::unique_ptr<Endpoint> session_;
    sockaddr_storage client_{};
    socklen_t clientLen_ = 0;
    bool haveClient_ = false;
    bool answered_ = false;
    Bytes answerDatagram_;

    std::mutex mutex_;
    std::deque<Bytes> outbox_;
    bool sendClose_ = false;
    bool resendAnswer_ = false;
    std::vector<ClientFrame> received_;
    std::atomic<int> requests_{0}, confirmations_{0}, closes_{0}, datagrams_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Sits between the client and a server port: forwards every datagram, losing `loss` of them in
// each direction and delaying each by a random 0 … maxDelayMs, so later datagrams overtake
// earlier ones. Seeded: every run makes the same choices.
class LossyRelay {
public:
    LossyRelay(int serverPort, double loss, int maxDelayMs, std::uint64_t seed = 11)
        : serverPort_(serverPort), loss_(loss), maxDelay_(maxDelayMs), rng_(seed) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LossyRelay() {
        stop_ = true;
        thread_.join();
    }
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    int port() const { return socket_.port(); }
    std::string ip() const { return socket_.ip(); }
    int Dropped() const { return dropped_.load(); }
    int Forwarded() const { return forwarded_.load(); }
    int Reordered() const { return reordered_.load(); }

private:
    struct Pending {
        Bytes data;
        bool toServer;
        std::uint64_t order;
    };

    void Run() {
        std::uint64_t order = 0;
        std::uint64_t lastOrder[2] = {0, 0};
        while (!stop_) {
            for (int wait = 1; auto d = socket_.Receive(wait); wait = 0) {
                const auto* from = reinterpret_cast<const sockaddr_in*>(&d->from);
                bool fromServer = ntohs(from->sin_port) == serverPort_;
                if (!fromServer) {
                    client_ = d->from;
                    clientLen_ = d->fromLen;
                    haveClient_ = true;
                }
                if (std::uniform_real_distribution<double>(0, 1)(rng_) < loss_) {
                    ++dropped_;
                    continue;
                }
                auto due = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(std::uniform_int_distribution<int>(0, maxDelay_)(rng_));
                pending_.emplace(due, Pending{std::move(d->data), !fromServer, ++order});
            }
            auto now = std::chrono::steady_clock::now();
            while (!pending_.empty() && pending_.begin()->first <= now) {
                Pending p = std::move(pending_.begin()->second);
                pending_.erase(pending_.begin());
                std::uint64_t& last = lastOrder[p.toServer ? 1 : 0];
                if (p.order < last) ++reordered_;
                last = std::max(last, p.order);
                ++forwarded_;
                if (p.toServer) {
                    socket_.SendToPort(p.data, serverPort_);
                } else if (haveClient_) {
                    socket_.SendTo(p.data, client_, clientLen_);
                }
            }
        }
    }

    UdpSocket socket_;
    int serverPort_;
    double loss_;
    int maxDelay_;
    std::mt19937_64 rng_;
    std::multimap<std::chrono::steady_clock::time_point, Pending> pending_;
    sockaddr_storage client_{};
    socklen_t clientLen_ = 0;
    bool haveClient_ = false;
    std::atomic<int> dropped_{0}, forwarded_{0}, reordered_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kcptest
