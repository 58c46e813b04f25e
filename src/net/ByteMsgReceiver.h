// The receive worker of a TCP connection: its thread reads framed game messages from the socket
// and queues them, all messages of one read under one lock; the main thread hands them to the
// connection's message handler, at most SocketMgr's Throughput per frame. A lost connection is queued as a null entry behind the
// messages that arrived before it and reported once those are handed out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/IMsgPacket.h"

namespace Framework {

class ISocketClient;
class TcpSocket;

class ByteMsgReceiver final : public IMsgReceiver, public std::enable_shared_from_this<ByteMsgReceiver> {
public:
    // Copies the connection's socket, type and Version and starts the receive thread.
    static std::shared_ptr<ByteMsgReceiver> Create(const std::shared_ptr<ISocketClient>& socketClient);
    explicit ByteMsgReceiver(const std::shared_ptr<ISocketClient>& socketClient);
    ~ByteMsgReceiver() override;
    ByteMsgReceiver(const ByteMsgReceiver&) = delete;
    ByteMsgReceiver& operator=(const ByteMsgReceiver&) = delete;

    void Version(std::int32_t value) override { version_.store(value, std::memory_order_relaxed); }
    std::int32_t Version() const override { return version_.load(std::memory_order_relaxed); }
    // Main thread: hands queued messages to the handler within the frame's budget.
    void Update() override;
    // Main thread: stops the thread (the socket is shut down, so a blocked read returns) and
    // waits for it. Messages not yet handed out are dropped.
    void Disconnect() override;
    // Main thread: reports the loss to the connection.
    void DoLostConnect();

    bool IsRunning() const { return running_.load(std::memory_order_acquire); }

private:
    void Run();
    void LostConnect();
    // One read: what is buffered, topped up with whatever the socket holds now; blocks only when
    // nothing is buffered. 0 when the peer has closed.
    std::size_t ReadSome(std::uint8_t* out, std::size_t size);
    // Queues the messages read so far (and the loss when `lost`), in order, under one lock, and
    // takes free packets for the messages to come; writes `logLine` (if any) under that lock.
    void Publish(bool lost = false, const std::string* logLine = nullptr, const char* colour = nullptr);

    std::atomic<std::int32_t> version_;
    std::atomic<bool> running_{true};
    std::weak_ptr<ISocketClient> socketClient_;
    std::shared_ptr<TcpSocket> socket_;
    int socketType_;
    std::function<PacketPtr()> createPacket_;

    std::mutex receiveLock_;
    std::vector<PacketPtr> receiveQueue_;  // a null entry marks the lost connection
    // Packets already handed out, returned to the receive thread to carry later messages, so a
    // message costs one allocation (its body). Guarded by receiveLock_.
    std::vector<PacketPtr> freePackets_;
    std::vector<PacketPtr> handedOut_;     // main thread: returned at the next swap
    std::vector<PacketPtr> parsingQueue_;  // main thread; consumed from the front
    std::vector<PacketPtr> moved_;         // main thread: reused to take the receive queue
    bool stopped_ = false;                 // main thread: Disconnect was called

    // Receive thread only: bytes read from the socket ahead of the current message, the
    // messages read but not yet queued (queued before the thread waits on the socket again) and
    // free packets taken for the next messages.
    std::vector<std::uint8_t> readBuffer_;
    std::size_t readPos_ = 0, readEnd_ = 0;
    std::vector<PacketPtr> unpublished_;
    std::vector<PacketPtr> spares_;

    std::thread thread_;
};

}  // namespace Framework
