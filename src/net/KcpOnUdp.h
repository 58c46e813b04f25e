// One KCP endpoint bound to the UDP socket of a socket type and to one listener. The socket's
// receive thread queues datagrams; senders on any thread queue messages; one driver thread (the
// owner's) runs ticks that feed the datagrams to the endpoint, hand every complete message to the
// listener, give the queued messages to the endpoint and advance its clock. Every datagram the
// endpoint produces leaves on the socket at once, on the driver thread.
//
// Owners: the handshake (conversation 0, default settings) and the established connection (the
// handshake's conversation, the connection settings). A transport is connected once and then
// driven until its owner stops; the socket stays open for the next transport of the type.
//
// Threads: Connect and the settings on the owner's thread before the driver starts; Send, RawSend,
// Wake and the statistics from any thread; the listener's OnReceived and OnTimeout on the driver
// thread, OnException wherever the error happened.
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/ByteBuf.h"
#include "net/Kcp.h"
#include "net/UdpHandle.h"

namespace Framework {

class KcpOnUdp;

// The owner of a transport.
class IKcpListener {
public:
    virtual ~IKcpListener() = default;
    // One complete message: the readable bytes of a buffer of exactly its size. Driver thread.
    virtual void OnReceived(KcpOnUdp& client, ByteBuf& byteBuffer) = 0;
    // An error while connecting, receiving, sending or ticking, on the thread where it happened.
    virtual void OnException(KcpOnUdp& client, const std::exception& exception) = 0;
    // The idle time-out has passed; every tick while it holds. Driver thread.
    virtual void OnTimeout(KcpOnUdp& client) = 0;
};

class KcpOnUdp final : public IUdpListener, public IKcpOutput, public std::enable_shared_from_this<KcpOnUdp> {
public:
    // Longest pause between two ticks.
    static constexpr std::chrono::milliseconds kTick{10};

    // A transport on `udpClient` with a new endpoint of conversation `conv`. Always shared: the
    // socket holds it weakly while it is the socket's listener.
    static std::shared_ptr<KcpOnUdp> Create(std::shared_ptr<UdpHandle> udpClient, std::int32_t conv);
    ~KcpOnUdp() override;

    // Applies the settings to the endpoint, connects the socket to the numeric address and makes
    // this transport its listener. Errors go to the listener's OnException; nothing is raised.
    void Connect(const std::string& host, int port);

    // Queues the readable bytes of `content` as one message for the endpoint. False, with nothing
    // queued, for a message the endpoint refuses: empty, or more segments than it sends in one
    // message (see MaxMessageSize).
    bool Send(ByteBuf content);
    // Sends the readable bytes of `content`, taken from the start of its array, as one datagram
    // now, past the endpoint. Raises the socket's errors.
    void RawSend(const ByteBuf& content);
    // The largest message Send accepts with the settings the endpoint runs with.
    int MaxMessageSize() const;

    // One tick: 0, or the negative result of the endpoint's Input that ends it.
    int KcpUpdate();
    // Runs ticks while `running` holds. `beforeTick` (optional) runs before each and ends the
    // loop by answering false; `onEnd` (optional) gets a negative tick result, which also ends
    // the loop. Between ticks it waits until a datagram or a message is queued, Wake is called,
    // or kTick has passed since the previous tick started. An error that escapes a tick goes to
    // the listener's OnException.
    void Drive(const std::atomic<bool>& running, const std::function<bool()>& beforeTick,
               const std::function<void(int)>& onEnd);
    // Ends the driver's current wait (an owner calls it after clearing its running flag).
    void Wake();

    // IUdpListener: queues the datagram (socket receive thread).
    void UdpReceived(std::vector<std::uint8_t> data) override;
    // IKcpOutput: sends the datagram on the socket (driver thread). A failed send is reported
    // once through the listener's OnException; later datagrams of this transport are dropped.
    void Output(ByteBuf msg, Kcp& kcp, const std::any& user) override;

    void SetListener(std::weak_ptr<IKcpListener> listener);
    // Detaches the socket from this transport (only while it is still the socket's listener).
    void RemoveListener();

    // Stored only; the endpoint takes them at Connect.
    void NoDelay(int nodelay, int interval, int resend, int nc);
    void WndSize(int sndwnd, int rcvwnd);
    void SetMtu(int mtu);
    // Straight to the endpoint: the minimum retransmission timeout from its next computation.
    void SetMinRto(int min) { kcp_.SetMinRto(min); }
    // Straight to the endpoint; before Connect.
    void SetConv(std::int32_t conv) { kcp_.SetConv(conv); }
    // Idle time-out in ms, counted from the last received message; 0 or less means none.
    void Timeout(std::int64_t timeout) { timeout_.store(timeout, std::memory_order_relaxed); }
    // Messages not yet acknowledged (driver thread).
    int WaitSnd() const { return kcp_.WaitSnd(); }
    bool IsNeedUpdate() const { return needUpdate_.load(std::memory_order_acquire); }
    std::string GetStat() const { return kcp_.GetStat(); }
    double GetStatValue(int statType, int mathType) const { return kcp_.GetStatValue(statType, mathType); }

    // The settings as stored.
    struct Settings {
        int nodelay = 0;
        int interval = Kcp::IKCP_INTERVAL;
        int resend = 0;
        int nc = 0;
        int sndwnd = Kcp::IKCP_WND_SND;
        int rcvwnd = Kcp::IKCP_WND_RCV;
        int mtu = Kcp::IKCP_MTU_DEF;
    };
    const Settings& GetSettings() const { return settings_; }
    // The endpoint itself, for reading its state (driver thread, or before it starts).
    const Kcp& Endpoint() const { return kcp_; }
    const std::shared_ptr<UdpHandle>& Client() const { return client_; }

private:
    KcpOnUdp(std::shared_ptr<UdpHandle> udpClient, std::int32_t conv);
    std::shared_ptr<IKcpListener> Listener() const;
    void ReportException(const std::exception& e);
    void Notify();

    std::shared_ptr<UdpHandle> client_;
    Kcp kcp_;
    Settings settings_;
    // What the endpoint runs with, fixed at Connect.
    int runMss_ = Kcp::IKCP_MTU_DEF - Kcp::IKCP_OVERHEAD;
    int runRcvWnd_ = Kcp::IKCP_WND_RCV;

    std::mutex LOCK;  // guards received_
    std::deque<ByteBuf> received_;
    std::mutex SEND_LOCK;  // guards sendList_
    std::deque<ByteBuf> sendList_;

    // The queues' contents while a tick works on them (kept, so a tick allocates nothing).
    std::deque<ByteBuf> inScratch_, outScratch_;  // driver thread

    std::atomic<bool> needUpdate_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;

    std::atomic<std::int64_t> timeout_{0};
    std::optional<std::chrono::steady_clock::time_point> lastTime_;  // driver thread
    bool outputFailed_ = false;  // driver thread

    mutable std::mutex listenerLock_;
    std::weak_ptr<IKcpListener> kcpListener_;
};

}  // namespace Framework
