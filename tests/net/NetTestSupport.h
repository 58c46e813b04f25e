// Pieces the test servers of the TCP and KCP tests share: binding to the loopback interface and
// game-message frames as they write and read them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

// ::1 or 127.0.0.1 with `port` (0: any) in `ss`; returns the address's length.
inline socklen_t LoopbackAddress(bool ipv6, int port, sockaddr_storage& ss) {
    ss = {};
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(static_cast<std::uint16_t>(port));
        return sizeof *a;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(static_cast<std::uint16_t>(port));
    return sizeof *a;
}

// Binds the socket `fd` to a port the system chooses on ::1 or 127.0.0.1; returns that port.
inline int BindLoopback(int fd, bool ipv6) {
    sockaddr_storage ss;
    socklen_t len = LoopbackAddress(ipv6, 0, ss);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) throw std::runtime_error("bind");
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    return ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

inline void PutBE(Bytes& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::int64_t GetBE(const std::uint8_t* in, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | in[i];
    return static_cast<std::int64_t>(v);
}

// One frame as the server sends it: size, extId, cmd, flag, resultCode, upTag, downTag, body.
inline Bytes ServerFrame(std::int16_t extId, std::uint8_t cmd, const Bytes& body, std::int16_t resultCode = 0,
                         std::uint8_t downTag = 0, std::uint8_t flag = 0, std::uint8_t upTag = 0) {
    Bytes out;
    PutBE(out, 8 + body.size(), 4);
    PutBE(out, static_cast<std::uint16_t>(extId), 2);
    out.push_back(cmd);
    out.push_back(flag);
    PutBE(out, static_cast<std::uint16_t>(resultCode), 2);
    out.push_back(upTag);
    out.push_back(downTag);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A frame as the client sends it: a 13-byte header (size, seqNo, extId, cmd, flag, upTag), then
// size - 9 bytes of body.
struct ClientFrame {
    std::int32_t size = 0;
    std::int32_t seqNo = 0;
    std::int16_t extId = 0;
    std::uint8_t cmd = 0, flag = 0, upTag = 0;
    Bytes body;
};

constexpr std::size_t kClientHeaderSize = 13;

// The header fields of a client frame from its first kClientHeaderSize bytes; the body is left empty.
inline ClientFrame ParseClientHeader(const std::uint8_t* h) {
    ClientFrame f;
    f.size = static_cast<std::int32_t>(GetBE(h, 4));
    f.seqNo = static_cast<std::int32_t>(GetBE(h + 4, 4));
    f.extId = static_cast<std::int16_t>(GetBE(h + 8, 2));
    f.cmd = h[10];
    f.flag = h[11];
    f.upTag = h[12];
    return f;
}

}  // namespace nettest
