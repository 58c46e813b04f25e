// The send worker of a TCP connection: the main thread queues packets, the send thread takes the
// whole queue at once, serialises each packet and writes it completely. A failed write ends the
// worker and is reported to the connection like a lost connection, so a half-written frame can
// never be followed by the next one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/IMsgPacket.h"
#include "net/ISocketClient.h"

namespace Framework {

class TcpSocket;

class ByteMsgSender final : public IMsgSender, public std::enable_shared_from_this<ByteMsgSender> {
public:
    // Copies the connection's socket, type and Version and starts the send thread.
    static std::shared_ptr<ByteMsgSender> Create(const std::shared_ptr<ISocketClient>& socketClient);
    explicit ByteMsgSender(const std::shared_ptr<ISocketClient>& socketClient);
    ~ByteMsgSender() override;
    ByteMsgSender(const ByteMsgSender&) = delete;
    ByteMsgSender& operator=(const ByteMsgSender&) = delete;

    void Version(std::int32_t value) override { version_.store(value, std::memory_order_relaxed); }
    std::int32_t Version() const override { return version_.load(std::memory_order_relaxed); }
    void Update() override {}
    // Main thread: stops the thread (a blocked write returns once the socket is shut down) and
    // waits for it. Packets not yet written are dropped.
    void Disconnect() override;
    // Main thread.
    void SendMsg(PacketPtr packet) override;
    // Main thread: reports the loss to the connection.
    void DoLostConnect();

    bool IsRunning() const { return running_.load(std::memory_order_acquire); }

private:
    void Run();
    // Writes the whole frame; raises on a failed or short-circuited write.
    void WriteAll(const Bytes& frame);
    void LostConnect();
    void Join();

    std::atomic<std::int32_t> version_;
    std::atomic<bool> running_{true};
    std::weak_ptr<ISocketClient> socketClient_;
    std::shared_ptr<TcpSocket> socket_;
    // The connection's status, shared so that the send thread never needs the connection itself.
    std::shared_ptr<const std::atomic<SocketStatus>> status_;
    int socketType_;

    std::mutex sendLock_;
    std::vector<PacketPtr> sendQueue_;
    std::atomic<std::size_t> queued_{0};  // the queue's size, for the lock-free emptiness test

    std::thread thread_;
};

}  // namespace Framework
