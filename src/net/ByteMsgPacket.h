// The one packet kind of the client: a game message with a 13-byte big-endian send header and a
// 12-byte big-endian receive header of a different layout.
//
// Send header:    size(4) seqNo(4) extId(2) cmd(1) flag(1) upTag(1) body
// Receive header: size(4) extId(2) cmd(1) flag(1) resultCode(2) upTag(1) downTag(1) body
// In both, the size counts the bytes behind the size field.
#pragma once

#include <utility>

#include <cstdint>
#include <memory>

#include "net/IMsgPacket.h"

namespace Framework {

class ByteMsgPacket final : public IMsgPacket {
public:
    static constexpr int RECEIVE_HEADER_SIZE = 12;
    static constexpr int SEND_HEADER_SIZE = 13;
    // The largest body a receiver accepts.
    static constexpr int MAX_RECV_SIZE = 0xA00000;
    // The shared empty body.
    static const Bytes& Buff0();

    static std::unique_ptr<IMsgPacket> GetInstance();

    void parseHead(std::span<const std::uint8_t> head) override;
    std::int32_t PacketSize() const override { return packetSize; }
    void SeqNo(std::int32_t value) override { seqNo = value; }
    std::int32_t SeqNo() const { return seqNo; }
    std::int16_t ExtId() const override { return extId; }
    void ExtId(std::int16_t value) override { extId = value; }
    std::uint8_t Cmd() const override { return cmd; }
    void Cmd(std::uint8_t value) override { cmd = value; }
    std::uint8_t Flag() const override { return flag; }
    void Flag(std::uint8_t value) override { flag = value; }
    std::int16_t ResultCode() const override { return resultCode; }
    std::uint8_t UpTag() const override { return upTag; }
    void UpTag(std::uint8_t value) override { upTag = value; }
    std::uint8_t DownTag() const override { return downTag; }
    const Bytes& Buffer() const override { return buffer; }
    void Buffer(Bytes value) override { buffer = std::move(value); }
    Bytes TakeBuffer() override { return std::exchange(buffer, {}); }
    // Encodes header and body into Buffer (the body is given up: a packet is serialised once).
    void Serialize() override;
    void SetSendData(Bytes data) override { sendData = std::move(data); }

private:
    Bytes sendData;
    Bytes buffer;
    std::int32_t packetSize = 0;
    std::int32_t seqNo = 0;
    std::int16_t extId = 0;
    std::uint8_t cmd = 0;
    std::uint8_t flag = 0;
    std::int16_t resultCode = 0;
    std::uint8_t upTag = 0;
    std::uint8_t downTag = 0;
};

}  // namespace Framework
