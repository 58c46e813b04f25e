/*
 * Turns a packet's fields and body into one big-endian send frame, and decodes a received header
 * into the same fields. Serialize reads what the setters stored, so they must run before it, and
 * moves the finished frame into buffer. parseHead fills in the header fields only; the receiver
 * then derives the body length from packetSize and stores the body in that same buffer.
 */
#include "net/ByteMsgPacket.h"

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/CLogger.h"
#include "net/SocketMgr.h"

namespace Framework {

namespace {

void PutBE32(std::uint8_t* out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

void PutBE16(std::uint8_t* out, std::int16_t value) {
    auto v = static_cast<std::uint16_t>(value);
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v);
}

std::int32_t GetBE32(const std::uint8_t* in) {
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more never shifts
    // into a sign bit; FF FF FF FE gives -2.
    return static_cast<std::int32_t>((std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
                                     (std::uint32_t{in[2]} << 8) | std::uint32_t{in[3]});
}

std::int16_t GetBE16(const std::uint8_t* in) {
    return static_cast<std::int16_t>((std::uint16_t{in[0]} << 8) | std::uint16_t{in[1]});
}

}  // namespace

const Bytes& ByteMsgPacket::Buff0() {
    static const Bytes empty;
    return empty;
}

std::unique_ptr<IMsgPacket> ByteMsgPacket::GetInstance() { return std::make_unique<ByteMsgPacket>(); }

void ByteMsgPacket::Serialize() {
    const Bytes& body = sendData;  // an unset body is empty, like Buff0
    // The size field is signed 32-bit; a larger body cannot be framed.
    if (body.size() > static_cast<std::size_t>(INT32_MAX - SEND_HEADER_SIZE)) {
        throw std::length_error("message body of " + std::to_string(body.size()) + " bytes is too large to send");
    }
    // A 10-byte body gives 13 + 10 - 4 = 19 here and a 23-byte array below.
    packetSize = static_cast<std::int32_t>(SEND_HEADER_SIZE + body.size() - 4);
    Bytes out(static_cast<std::size_t>(packetSize) + 4);
    std::uint8_t* p = out.data();
    PutBE32(p, packetSize);
    PutBE32(p + 4, seqNo);
    PutBE16(p + 8, extId);
    p[10] = cmd;
    p[11] = flag;
    p[12] = upTag;
    if (!body.empty()) std::copy(body.begin(), body.end(), p + SEND_HEADER_SIZE);
    buffer = std::move(out);
    if (CLogger::enableLog && SocketMgr::NeedLog(extId, cmd)) {
        CLogger::Log("==> Sender Auto Serialize Message,extId=" + std::to_string(extId) +
                     ",cmd=" + std::to_string(cmd) + ",size=" + std::to_string(packetSize));
    }
}

void ByteMsgPacket::parseHead(std::span<const std::uint8_t> head) {
    // Checked before any field is written, so a short header leaves the packet unchanged.
    if (head.size() < static_cast<std::size_t>(RECEIVE_HEADER_SIZE)) {
        throw std::out_of_range("receive header shorter than " + std::to_string(RECEIVE_HEADER_SIZE) + " bytes");
    }
    const std::uint8_t* p = head.data();
    // Stored unchecked, even when negative; ByteMsgReceiver::Run rejects bad sizes. A size of 8
    // means no body, since 8 + 4 - 12 = 0.
    packetSize = GetBE32(p);
    extId = GetBE16(p + 4);
    cmd = p[6];
    flag = p[7];
    resultCode = GetBE16(p + 8);
    upTag = p[10];
    downTag = p[11];
}

}  // namespace Framework
