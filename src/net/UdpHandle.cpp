/*
 * Runs one connected UDP socket with a receive thread that waits on the socket and on an eventfd.
 * Connect makes or re-points the socket, Start launches the loop, and Close wakes and joins it
 * before the descriptors go. socketLock_ is shared by senders and the receiver and exclusive for
 * Connect and Close, while listenerLock_ covers just the listener pointer. The listener is called
 * with neither lock held, so it may send or replace itself from inside the callback.
 */
#include "net/UdpHandle.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/KcpLogger.h"

namespace Framework {

namespace {

// The largest UDP payload; a datagram is read whole into a buffer of this size.
constexpr std::size_t kMaxDatagram = 65536;

std::string AddressText(const IPEndPoint& ep) {
    char text[INET6_ADDRSTRLEN] = {};
    if (ep.ipv6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&ep.address)->sin6_addr, text, sizeof text);
    } else {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ep.address)->sin_addr, text, sizeof text);
    }
    return text;
}

// errno is read first, because building the message may change it.
SocketError LastError(const char* what) {
    int code = errno;
    return SocketError(code, std::string(what) + ": " + std::strerror(code));
}

}  // namespace

UdpHandle::UdpHandle(std::int32_t key) : key_(key) {}

UdpHandle::~UdpHandle() { Close(); }

void UdpHandle::Connect(const std::string& host, int port) {
    std::optional<IPEndPoint> ep = IPEndPoint::Parse(host, port);
    if (!ep) throw std::invalid_argument("UdpHandle.Connect: not a numeric IP address and port: " + host + ":" + std::to_string(port));

    std::unique_lock lock(socketLock_);
    // The address is stored before the system is asked, so ServerAddr gives the last parsed
    // address even when a step below throws.
    serverAddr_ = ep;
    // The family is fixed by whichever address creates the socket. Later calls reuse the
    // descriptor, so a running receive thread keeps working on the same number.
    if (fd_ < 0) {
        if (ep->ipv6) {
            KcpLogger::Log("UdpHandle.Connect", "AddressFamily.InterNetworkV6 => " + AddressText(*ep), KcpLogger::Level::Info);
        }
        int fd = ::socket(ep->ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw LastError("UdpHandle.Connect: socket");
        fd_ = fd;
    }
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&ep->address), ep->length) != 0) {
        throw LastError("UdpHandle.Connect: connect");
    }
}

void UdpHandle::SetListener(std::weak_ptr<IUdpListener> listener) {
    std::lock_guard lock(listenerLock_);
    listener_ = std::move(listener);
}

void UdpHandle::RemoveListener() {
    std::lock_guard lock(listenerLock_);
    listener_.reset();
}

void UdpHandle::RemoveListener(const IUdpListener* listener) {
    std::lock_guard lock(listenerLock_);
    auto current = listener_.lock();
    // An expired pointer is cleared as well, since no live listener can be lost by it.
    if (!current || current.get() == listener) listener_.reset();
}

std::shared_ptr<IUdpListener> UdpHandle::Listener() const {
    std::lock_guard lock(listenerLock_);
    // The returned reference keeps the listener alive through a callback, even if it is removed or
    // dropped by others meanwhile.
    return listener_.lock();
}

void UdpHandle::Start() {
    if (IsStarted()) return;
    int fd;
    {
        std::shared_lock lock(socketLock_);
        if (fd_ < 0) throw std::logic_error("UdpHandle.Start: the handle has no socket; Connect first");
        // The loop gets its own copies of both descriptors and never reads the members. They stay
        // valid because Close joins the thread before closing either one.
        fd = fd_;
    }
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) throw LastError("UdpHandle.Start: eventfd");
    wakeFd_ = wakeFd;
    receiveThread_ = std::thread([this, fd, wakeFd] { ReceiveLoop(fd, wakeFd); });
    started_.store(true, std::memory_order_release);
}

void UdpHandle::ReceiveLoop(int fd, int wakeFd) {
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    for (;;) {
        // No time-out is needed: a datagram, a socket error or the write in Close ends the wait.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            KcpLogger::LogError(std::string("UdpHandle.Receive: poll: ") + std::strerror(errno));
            return;
        }
        // Stopping comes before reading, so datagrams still queued when Close is called are not
        // delivered.
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLNVAL) return;
        ssize_t got;
        {
            // Ordered against a re-connect of the socket (which takes the lock exclusively).
            std::shared_lock lock(socketLock_);
            // MSG_DONTWAIT keeps the thread from blocking with the lock held when poll reported
            // something that is gone by now; Connect would then wait for the lock. The call also
            // takes a pending socket error off the socket, without which poll would return at once
            // again and again.
            got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        }
        if (got < 0) {
            // A connected UDP socket reports the server's port-unreachable answers and other
            // network errors here. They concern earlier datagrams, not the socket: the loop goes
            // on, so later transports of this socket type can still use it.
            int code = errno;
            if (code != EAGAIN && code != EWOULDBLOCK && code != EINTR &&
                KcpLogger::IsLogEnabled(KcpLogger::Level::Verbose)) {
                KcpLogger::Log("UdpHandle.Receive", std::strerror(code), KcpLogger::Level::Verbose);
            }
            continue;
        }
        std::shared_ptr<IUdpListener> listener = Listener();
        // Without a listener the datagram has already been read and is dropped, so nothing old
        // piles up for the next listener.
        if (!listener) continue;
        try {
            // The copy gives the listener its own bytes while the buffer is reused. A result of 0
            // is an empty datagram, not an end of stream, and is passed on as an empty vector.
            listener->UdpReceived(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got));
        } catch (const std::exception& e) {
            // A listener reports its own failures; whatever escapes must not end the process.
            KcpLogger::LogError(std::string("UdpHandle.Receive: ") + e.what());
        }
    }
}

void UdpHandle::Send(std::span<const std::uint8_t> dgram) {
    // The shared lock lets several threads send at once and keeps Close from releasing the
    // descriptor in the middle of a send.
    std::shared_lock lock(socketLock_);
    if (fd_ < 0) throw std::logic_error("UdpHandle.Send: the handle has no socket");
    if (::send(fd_, dgram.data(), dgram.size(), MSG_NOSIGNAL) < 0) throw LastError("UdpHandle.Send");
}

void UdpHandle::Close() {
    // The thread is joined before socketLock_ is taken. It may need the shared lock to finish its
    // current receive or a listener's Send, and holding the exclusive lock here would leave both
    // waiting for each other.
    if (receiveThread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
        receiveThread_.join();
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    // Clearing the flag allows a new Start after the next Connect.
    started_.store(false, std::memory_order_release);
    std::unique_lock lock(socketLock_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool UdpHandle::HasSocket() const {
    std::shared_lock lock(socketLock_);
    return fd_ >= 0;
}

std::optional<IPEndPoint> UdpHandle::ServerAddr() const {
    std::shared_lock lock(socketLock_);
    return serverAddr_;
}

int UdpHandle::LocalPort() const {
    std::shared_lock lock(socketLock_);
    if (fd_ < 0) return 0;
    // The storage is large enough for either family, and ss_family decides which layout holds the
    // port. The port arrives in network byte order.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
}

}  // namespace Framework
