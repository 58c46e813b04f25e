/*
 * Parses numeric addresses and drives one TCP descriptor through connect, transfer and close.
 * BeginConnect hands the attempt to a thread, which leaves its outcome in connectError_ and the
 * two atomic flags; EndConnect joins that thread and turns a stored error into an exception. Close
 * interrupts a connect that is still waiting by writing to the eventfd cancelFd_. Failed system
 * calls leave as SocketError carrying the errno value, and a failed transfer also clears
 * connected_.
 */
#include "net/TcpSocket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Framework {

namespace {

std::string ErrorText(int code) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(code);
}

[[noreturn]] void Raise(int code) { throw SocketError(code, ErrorText(code)); }

}  // namespace

SocketError::SocketError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}

std::optional<IPEndPoint> IPEndPoint::Parse(const std::string& ip, int port) {
    if (port < 0 || port > 65535 || ip.empty() || ip.find('\0') != std::string::npos) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(ip.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) return std::nullopt;
    IPEndPoint ep;
    std::optional<IPEndPoint> result;
    if ((found->ai_family == AF_INET || found->ai_family == AF_INET6) && found->ai_addrlen <= sizeof ep.address) {
        std::memcpy(&ep.address, found->ai_addr, found->ai_addrlen);
        ep.length = found->ai_addrlen;
        ep.ipv6 = found->ai_family == AF_INET6;
        result = ep;
    }
    freeaddrinfo(found);
    return result;
}

TcpSocket::TcpSocket(bool ipv6) {
    fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) Raise(errno);
    cancelFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd_ < 0) {
        // The destructor does not run when a constructor throws, so the socket is released here.
        // errno is saved first because close may change it.
        int code = errno;
        ::close(fd_);
        fd_ = -1;
        Raise(code);
    }
}

TcpSocket::~TcpSocket() { Close(); }

void TcpSocket::BeginConnect(const IPEndPoint& endPoint, std::function<void()> done) {
    if (fd_ < 0) Raise(EBADF);
    // A thread that has finished but was not joined still counts as joinable, so EndConnect has to
    // come before another attempt.
    if (connectThread_.joinable()) Raise(EALREADY);
    connectFinished_.store(false, std::memory_order_release);
    connectThread_ = std::thread(&TcpSocket::RunConnect, this, endPoint, std::move(done));
}

void TcpSocket::RunConnect(IPEndPoint endPoint, std::function<void()> done) {
    int error = 0;
    // Non-blocking mode lets the wait below watch the socket and cancelFd_ together. The original
    // flags are kept to be restored at the end.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) {
        error = errno;
    } else {
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&endPoint.address), endPoint.length) != 0) {
            error = errno;
            // After either code the attempt goes on inside the system, so the loop waits for its
            // result and does not call connect again.
            if (error == EINPROGRESS || error == EINTR) {
                error = 0;
                pollfd fds[2] = {{fd_, POLLOUT, 0}, {cancelFd_, POLLIN, 0}};
                for (;;) {
                    int n = ::poll(fds, 2, -1);
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) {
                        error = errno;
                    } else if (fds[1].revents != 0) {
                        // The cancel descriptor is tested before the socket, so Close wins when
                        // both are ready at once.
                        error = ECANCELED;
                    } else {
                        // Writability only says that the attempt has ended. SO_ERROR holds the
                        // result, 0 for success, and getsockopt writes it straight into error.
                        socklen_t len = sizeof error;
                        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
                    }
                    break;
                }
            }
        }
        // The workers use blocking sends and receives.
        if (::fcntl(fd_, F_SETFL, flags) < 0 && error == 0) error = errno;
    }
    // The error is written before the release store to connectFinished_, so a thread that sees the
    // flag set also sees the error. done runs last and finds the outcome complete; it must not
    // call Close or EndConnect, which would join the thread it runs on.
    connectError_ = error;
    connected_.store(error == 0, std::memory_order_release);
    connectFinished_.store(true, std::memory_order_release);
    if (done) done();
}

void TcpSocket::EndConnect() {
    if (connectThread_.joinable()) connectThread_.join();
    // The flag is still false after the join only when no attempt was ever begun.
    if (!connectFinished_.load(std::memory_order_acquire)) Raise(ENOTCONN);
    if (connectError_ != 0) Raise(connectError_);
}

std::size_t TcpSocket::Send(const std::uint8_t* data, std::size_t size) {
    for (;;) {
        // The system may take fewer bytes than asked, so the caller has to send the rest.
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE where SIGPIPE would end the
        // process.
        ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        int code = errno;
        if (code == EINTR) continue;
        connected_.store(false, std::memory_order_release);
        Raise(code);
    }
}

std::size_t TcpSocket::Receive(std::uint8_t* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(fd_, data, size, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        int code = errno;
        if (code == EINTR) continue;
        connected_.store(false, std::memory_order_release);
        // A receive time-out reads as EAGAIN; name it as what it is.
        Raise(code == EAGAIN || code == EWOULDBLOCK ? ETIMEDOUT : code);
    }
}

std::size_t TcpSocket::ReceiveAvailable(std::uint8_t* data, std::size_t size) {
    // A zero-length request is answered without asking the system, so it also reports no error.
    if (size == 0) return 0;
    for (;;) {
        ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
        if (n >= 0) return static_cast<std::size_t>(n);
        int code = errno;
        if (code == EINTR) continue;
        if (code == EAGAIN || code == EWOULDBLOCK) return 0;
        connected_.store(false, std::memory_order_release);
        Raise(code);
    }
}

void TcpSocket::Shutdown() {
    connected_.store(false, std::memory_order_release);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpSocket::Close() {
    if (connectThread_.joinable()) {
        // Adding 1 to the eventfd counter makes it readable and ends the poll in RunConnect. The
        // join has to precede the closes below, since that thread still uses both descriptors.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(cancelFd_, &one, sizeof one);
        connectThread_.join();
    }
    connected_.store(false, std::memory_order_release);
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
    if (cancelFd_ >= 0) {
        ::close(cancelFd_);
        cancelFd_ = -1;
    }
}

void TcpSocket::SetNoDelay(bool noDelay) {
    if (fd_ < 0) Raise(EBADF);
    int value = noDelay ? 1 : 0;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) Raise(errno);
}

void TcpSocket::SetReceiveTimeout(int milliseconds) {
    if (fd_ < 0) Raise(EBADF);
    timeval tv{};
    // Zero or a negative value leaves the timeval at zero, which means no time limit. 1500 becomes
    // 1 second and 500000 microseconds.
    if (milliseconds > 0) {
        tv.tv_sec = milliseconds / 1000;
        tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    }
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) Raise(errno);
}

}  // namespace Framework
