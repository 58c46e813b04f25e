// One UDP socket of a socket type, shared by every KCP transport of that type (the handshake's and
// then the connection's). The socket is connected to the server, so it sends to the server by
// default and the system drops datagrams from any other address. A receive thread of the handle
// hands each datagram, one at a time and in arrival order, to the current listener; sends are
// synchronous on the caller's thread.
//
// Threads: Connect, Start and Close on the owning (main) thread; Send from any thread; the
// listener is replaced from any thread and is called on the receive thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/TcpSocket.h"

namespace Framework {

// Receives the datagrams of a UdpHandle.
class IUdpListener {
public:
    virtual ~IUdpListener() = default;
    // One datagram, exactly its length; called on the handle's receive thread.
    virtual void UdpReceived(std::vector<std::uint8_t> data) = 0;
};

class UdpHandle {
public:
    explicit UdpHandle(std::int32_t key);
    ~UdpHandle();
    UdpHandle(const UdpHandle&) = delete;
    UdpHandle& operator=(const UdpHandle&) = delete;

    // The socket type this handle serves.
    std::int32_t Key() const { return key_; }

    // Points the socket at a numeric IPv4 or IPv6 address; creates the socket of that family on
    // the first call and keeps it afterwards. Raises std::invalid_argument for an address that is
    // not numeric (or a port outside 0 … 65535) and SocketError when the system refuses, for
    // example an IPv6 address on a socket that was made for IPv4.
    void Connect(const std::string& host, int port);

    // The listener is held weakly: a listener that has gone away receives nothing.
    void SetListener(std::weak_ptr<IUdpListener> listener);
    void RemoveListener();
    // Removes the listener only while it is still `listener`: a transport that stops late never
    // detaches the transport that has replaced it.
    void RemoveListener(const IUdpListener* listener);
    // The current listener, or null.
    std::shared_ptr<IUdpListener> Listener() const;

    // Starts the receive thread once; later calls do nothing. Raises std::logic_error before the
    // first Connect.
    void Start();
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }

    // Sends `dgram` as one datagram to the connected server. Raises SocketError, or
    // std::logic_error when there is no socket.
    void Send(std::span<const std::uint8_t> dgram);

    // Stops the receive thread and closes the socket; the next Connect makes a new one. Not from
    // a listener (it waits for the receive thread).
    void Close();
    bool HasSocket() const;
    // The server's end point from the last Connect.
    std::optional<IPEndPoint> ServerAddr() const;
    // The local port the socket is bound to, 0 without a socket.
    int LocalPort() const;

private:
    void ReceiveLoop(int fd, int wakeFd);

    const std::int32_t key_;
    mutable std::shared_mutex socketLock_;  // guards fd_ against Close while a send runs
    int fd_ = -1;
    std::optional<IPEndPoint> serverAddr_;

    mutable std::mutex listenerLock_;
    std::weak_ptr<IUdpListener> listener_;

    std::atomic<bool> started_{false};
    int wakeFd_ = -1;  // an eventfd that ends the receive thread
    std::thread receiveThread_;
};

}  // namespace Framework
