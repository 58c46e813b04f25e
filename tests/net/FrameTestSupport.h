// Game-message frames as the test servers of the TCP and KCP tests write and read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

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
