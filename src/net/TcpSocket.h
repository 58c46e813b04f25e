// A TCP stream socket over the system's sockets: numeric IPv4 or IPv6 end points, a connect that
// runs on a thread of its own and reports its end there, blocking send and receive, shutdown,
// close, no-delay and a receive time-out.
//
// Threads: one connection's receive and send workers use Send/Receive from their threads; every
// other operation belongs to the owning connection's thread. Close waits for a pending connect and
// must come after the workers have been stopped (Shutdown wakes a blocked Send or Receive).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/socket.h>

namespace Framework {

// A system socket failure: `code` is the system's error number.
class SocketError : public std::runtime_error {
public:
    SocketError(int code, const std::string& what);
    int code() const { return code_; }

private:
    int code_;
};

struct IPEndPoint {
    sockaddr_storage address{};
    socklen_t length = 0;
    bool ipv6 = false;

    // A numeric IPv4 or IPv6 address (never a name look-up) and a port in 0 ... 65535.
    static std::optional<IPEndPoint> Parse(const std::string& ip, int port);
};

class TcpSocket {
public:
    // A stream socket of the end point's family; raises SocketError when the system refuses one.
    explicit TcpSocket(bool ipv6);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts connecting. `done` runs once on the connect thread when the attempt has ended:
    // connected, refused, failed or cancelled by Close.
    void BeginConnect(const IPEndPoint& endPoint, std::function<void()> done);
    // True once the connect thread has finished its attempt.
    bool ConnectFinished() const { return connectFinished_.load(std::memory_order_acquire); }
    // Waits for the connect thread; raises the attempt's SocketError when it did not connect.
    void EndConnect();

    // Connected, and neither shut down, closed nor broken by a failed send or receive.
    bool Connected() const { return connected_.load(std::memory_order_acquire); }

    // One system send of up to `size` bytes; the number sent. Raises SocketError.
    std::size_t Send(const std::uint8_t* data, std::size_t size);
    // One system receive of up to `size` bytes; 0 when the peer has closed. Raises SocketError,
    // also when a receive time-out passes.
    std::size_t Receive(std::uint8_t* data, std::size_t size);
    // What the socket holds now, up to `size` bytes, without waiting: 0 when nothing is there
    // (or the peer has closed; the next Receive tells). Raises SocketError.
    std::size_t ReceiveAvailable(std::uint8_t* data, std::size_t size);

    // Ends both directions: a blocked Send or Receive returns.
    void Shutdown();
    // Cancels and waits for a pending connect, then releases the socket. Idempotent.
    void Close();
    bool IsClosed() const { return fd_ < 0; }

    // Raise SocketError on a closed socket.
    void SetNoDelay(bool noDelay);
    void SetReceiveTimeout(int milliseconds);

private:
    void RunConnect(IPEndPoint endPoint, std::function<void()> done);

    int fd_ = -1;
    int cancelFd_ = -1;  // an eventfd that wakes the connect thread
    std::thread connectThread_;
    std::atomic<bool> connectFinished_{false};
    std::atomic<bool> connected_{false};
    int connectError_ = 0;  // written by the connect thread before connectFinished_
};

}  // namespace Framework
