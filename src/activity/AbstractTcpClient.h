// The base of the activity module's connections: a component on the module's scene object that
// connects over TCP (address cache, look-up and connect time-outs, one alternate address), and in
// its per-frame callback receives and sends frames: a 4-byte big-endian payload length, then the
// packet's JSON text compressed by the module's native library.
//
// Threads: everything runs on the main thread except the completions of the host look-up and of
// the non-blocking connect, which arrive on the module's socket thread. Those touch only the link
// state below, under its lock; each carries its attempt's generation (a Close or a newer Connect
// makes it stale) and its window's finished flag, which it and the time-out race for with an
// atomic test-and-set. The time-out windows run on the wall clock in whole Unix seconds.
#pragma once

#include <atomic>
#include <exception>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "activity/ModuleJson.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace com::quorrel::tessaly {

class TcpHandle;

enum class SocketState { Disconnect = 0, Connecting = 1, Success = 2, Failed = 3 };

// A numeric IPv4 or IPv6 address.
struct IpAddress {
    int family = 0;  // AF_INET or AF_INET6
    std::string text;

    // None unless the text is a numeric address.
    static std::optional<IpAddress> Parse(const std::string& text);
    bool operator==(const IpAddress&) const = default;
};

// Host name → address for the whole process; entries are never removed, an expired one is only
// no longer answered. Any thread.
class DnsCache {
public:
    DnsCache() = delete;
    struct CacheEntry {
        IpAddress address;
        std::int32_t expireSecond = 0;
    };
    // The address while its expiry second is at or after the current Unix second.
    static std::optional<IpAddress> Get(const std::string& host);
    // Nothing for presistSecond <= 0.
    static void Save(const std::string& host, const IpAddress& address, std::int32_t presistSecond);
    static void ResetForTesting();
};

using Packet = Json;
using PacketPtr = std::shared_ptr<Packet>;

class AbstractTcpClient : public engine::Component {
    KIV_TYPE(AbstractTcpClient, engine::Component, "com.quorrel.tessaly.AbstractTcpClient")
public:
    static constexpr std::int32_t HEADER_SIZE = 4;
    static constexpr std::int32_t SEND_BUFFER_SIZE = 262144;
    static constexpr std::int32_t MAX_SHARED_BUFFER_LENGTH = 4194304;
    static constexpr std::int32_t REASON_DNS_FAILED = 1;
    static constexpr std::int32_t REASON_SOCKET_FAILED = 2;
    static constexpr std::int32_t DNS_RESOLVE_TIMEOUT = 2;
    static constexpr std::int32_t SOCKET_CONNECT_TIMEOUT = 2;
    static constexpr std::int32_t SHARED_BUFFER_LENGTH = 1024;
    static constexpr std::int32_t DNS_PERSIST_SECONDS = 1800;
    // Returned by packet builders for "nothing to send"; compared by identity.
    static const PacketPtr& EMPTY_PACKET();

    AbstractTcpClient();
    ~AbstractTcpClient() override;

    // Starts a connect attempt; ignored while Connecting. The callback runs once when it ends.
    void Connect(const std::string& host, std::int32_t port, std::function<void()> callback);
    // Queues the packet, reconnecting first (no callback) from Disconnect or Failed.
    void Send(PacketPtr packet);
    virtual void Close();
    // Empty in the base; owners that tear a connection down call it before Close.
    virtual void CleanBeforeClose() {}

    SocketState State() const;
    std::string AlternateIp1() const;
    void SetAlternateIp1(const std::string& ip);
    std::string AlternateIp2() const;
    void SetAlternateIp2(const std::string& ip);
    std::int32_t FailedReason() const;
    const std::string& Host() const { return host_; }
    std::int32_t Port() const { return port_; }
    // The address of the current attempt ("" before one).
    std::string Address() const;
    std::size_t QueuedPackets() const { return sendQueue_.size(); }

    // "Mobile", "Lan" or "None" from the engine's reachability.
    static std::string GetNetworkType();
    // " {class} Host: {host}, Port: {port} "
    std::string ToString() const;

    // The size the shared-buffer rule gives for a frame: the shared length when it holds it,
    // else doubled from it until it does, capped at MAX_SHARED_BUFFER_LENGTH.
    static std::int32_t SharedBufferLength(std::int32_t sharedLength, std::int32_t length);

    // Tests: look-ups answer this much later (real time); the number of look-up and connect
    // completions that arrived after their window had been closed.
    static void SetResolveDelayForTesting(std::chrono::milliseconds delay);
    static std::uint64_t LateCompletionsForTesting();

    void Update() override;
    void OnDestroy() override;

protected:
    // The frame for the packet ("send_timestamp" and "broker_vip" are added to it) in the first
    // packetDataLength bytes of the result; null when it is dropped.
    virtual const std::uint8_t* SerializePacket(Packet& packet, std::int32_t& packetDataLength);
    virtual void OnConnected() = 0;
    // Clears the queue and logs the failure.
    virtual void OnConnectFailed();
    virtual void OnReceived(const std::uint8_t* content, std::int32_t length) = 0;

    void SafeStartRoutine(engine::RoutineHandle& slot, std::function<engine::Wait()> body);
    // The module's packet around a body for the signed-in player, or EMPTY_PACKET without one (no
    // user data or no open id).
    static PacketPtr BuildPlayerPacket(std::int64_t seqId, std::string body, std::int32_t commandId, std::int32_t type,
                                       std::int32_t moduleId);
    // The readable class name of an exception, for log lines.
    static std::string ExceptionTypeName(const std::exception& e);
    void SafeStopRoutine(engine::RoutineHandle& slot);

    std::string host_;
    std::int32_t port_ = 0;

public:
    // What the socket thread's completions share with the component (the component may be gone
    // by the time they arrive).
    struct Link;

private:
    engine::Wait ConnectWait();
    void ReceivePoll();
    void SendPoll();
    std::shared_ptr<TcpHandle> CurrentSocket() const;

    std::shared_ptr<Link> link_;
    std::vector<std::uint8_t> sharedReceiveBuffer_, sharedSendBuffer_;
    // A frame larger than the shared buffers gets a buffer of its own.
    std::vector<std::uint8_t> largeReceiveBuffer_, largeSendBuffer_;
    std::uint8_t* bodyBuffer_ = nullptr;
    std::int32_t bodyLength_ = 0;
    std::int32_t readBodyLength_ = 0;
    std::vector<std::uint8_t> headerBuffer_;
    std::deque<PacketPtr> sendQueue_;
    engine::RoutineHandle waitRoutine_;
    bool canDaemonSend_ = false;
    bool canDaemonReceive_ = false;
    std::function<void()> callback_;
};

}  // namespace com::quorrel::tessaly
