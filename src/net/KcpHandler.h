// An established KCP connection: its own transport over the socket type's UDP socket, driven by a
// KCP thread of its own. Every game message is one KCP message. Received messages are cut into
// the receive header and the body on the KCP thread and queued; the main thread hands them to the
// message handler once a frame, at most `throughput` of them when that is 1 or more.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/IMsgPacket.h"
#include "net/ISocketClient.h"
#include "net/KcpOnUdp.h"

namespace Framework {

class KcpHandler final : public IKcpListener, public std::enable_shared_from_this<KcpHandler> {
public:
    // Makes the packets of received messages: SocketFactory's configured creator, copied when the
    // connection is made.
    using PacketCreator = std::function<PacketPtr()>;

    // Not running, throughput 0, a new transport on the socket type's UDP socket with `conv`.
    static std::shared_ptr<KcpHandler> Create(std::int32_t socketType, std::int32_t conv);
    ~KcpHandler() override;
    KcpHandler(const KcpHandler&) = delete;
    KcpHandler& operator=(const KcpHandler&) = delete;

    // Starts the KCP thread once. A connection whose transport failed to connect does not start.
    void Start();
    // Clears the running flag and detaches the socket; the thread ends within a tick.
    void Stop();
    // Waits for the KCP thread to end (not from that thread).
    void Join();
    // Sends the close datagram (command 75 on this conversation) once, past the endpoint, and
    // stops.
    void DisConnect();
    // Serialises the packet and queues it as one KCP message. False, with an error logged, when
    // the message is larger than the endpoint sends.
    bool SendMsg(IMsgPacket& packet);
    // Hands queued packets to the message handler (main thread).
    void Update();

    void OnReceived(KcpOnUdp& client, ByteBuf& byteBuffer) override;
    void OnException(KcpOnUdp& client, const std::exception& exception) override;
    void OnTimeout(KcpOnUdp& client) override;

    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    std::int32_t GetKcpType() const { return socketType_; }
    bool IsExecutable(int currentCount) const { return throughput_ <= 0 || currentCount < throughput_; }
    // Packets received and not yet handed over.
    std::size_t PendingCount();

    void SetThroughput(std::int32_t throughput) { throughput_ = throughput; }
    void SetMsgHandler(SocketMsgHandler handler) { msgHandler_ = std::move(handler); }
    void Connect(const std::string& host, int port) { client_->Connect(host, port); }
    void NoDelay(int nodelay, int interval, int resend, int nc) { client_->NoDelay(nodelay, interval, resend, nc); }
    void WndSize(int sndwnd, int rcvwnd) { client_->WndSize(sndwnd, rcvwnd); }
    void SetMtu(int mtu) { client_->SetMtu(mtu); }
    void Timeout(std::int64_t timeout) { client_->Timeout(timeout); }
    void SetMinRto(int minRto) { client_->SetMinRto(minRto); }
    void SetConv(std::int32_t conv) { client_->SetConv(conv); }
    std::string GetStat() const { return client_->GetStat(); }
    double GetStatValue(int statType, int mathType) const { return client_->GetStatValue(statType, mathType); }
    const std::shared_ptr<KcpOnUdp>& Client() const { return client_; }
    std::int32_t Conv() const { return conv_; }

private:
    KcpHandler(std::int32_t socketType, std::int32_t conv);

    std::atomic<bool> running_{false};
    const std::int32_t socketType_;
    const std::int32_t conv_;
    std::int32_t throughput_ = 0;
    std::mutex PARSE_LOCK;  // guards parsingList_
    std::shared_ptr<KcpOnUdp> client_;
    SocketMsgHandler msgHandler_;
    PacketCreator packetCreator_;
    std::deque<PacketPtr> parsingList_;
    std::atomic<bool> broken_{false};  // the transport failed before the thread started
    std::thread thread_;
};

}  // namespace Framework
