// The seams of a game message: the packet itself, the send and receive workers of a connection,
// the consumer of received messages and the (unused) body codecs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Framework {

using Bytes = std::vector<std::uint8_t>;

// One game message. Outgoing messages are stamped by the socket manager and serialised once by
// their transport; incoming ones are filled by the receiver from the header and the body.
class IMsgPacket {
public:
    virtual ~IMsgPacket() = default;

    // Fills the header fields from the bytes of a receive header (at least RECEIVE_HEADER_SIZE).
    virtual void parseHead(std::span<const std::uint8_t> head) = 0;
    virtual std::int32_t PacketSize() const = 0;
    virtual void SeqNo(std::int32_t value) = 0;
    virtual std::int16_t ExtId() const = 0;
    virtual void ExtId(std::int16_t value) = 0;
    virtual std::uint8_t Cmd() const = 0;
    virtual void Cmd(std::uint8_t value) = 0;
    virtual std::uint8_t Flag() const = 0;
    virtual void Flag(std::uint8_t value) = 0;
    virtual std::int16_t ResultCode() const = 0;
    virtual std::uint8_t UpTag() const = 0;
    virtual void UpTag(std::uint8_t value) = 0;
    virtual std::uint8_t DownTag() const = 0;
    // Outgoing, after Serialize: the whole encoded message. Incoming: the body only.
    virtual const Bytes& Buffer() const = 0;
    virtual void Buffer(Bytes value) = 0;
    // Moves the buffer out (the packet is left with none), so a receiver can refill its memory.
    virtual Bytes TakeBuffer() {
        Bytes taken = Buffer();
        Buffer({});
        return taken;
    }
    virtual void Serialize() = 0;
    virtual void SetSendData(Bytes data) = 0;
};

using PacketPtr = std::unique_ptr<IMsgPacket>;

// A send or receive worker of one connection.
class IMsgProcesser {
public:
    virtual ~IMsgProcesser() = default;
    virtual void Version(std::int32_t value) = 0;
    virtual std::int32_t Version() const = 0;
    // Once per frame, on the main thread.
    virtual void Update() = 0;
    // Stops the worker (main thread).
    virtual void Disconnect() = 0;
};

class IMsgSender : public IMsgProcesser {
public:
    // Queues one packet for the send thread.
    virtual void SendMsg(PacketPtr packet) = 0;
};

class IMsgReceiver : public IMsgProcesser {};

// The consumer of every received game message; main thread only.
class IMsgHandler {
public:
    virtual ~IMsgHandler() = default;
    virtual void Handle(std::int16_t resultCode, std::int32_t extId, std::int32_t cmd,
                        std::span<const std::uint8_t> data, std::uint8_t downTag, std::int32_t connType) = 0;
};

// Pluggable body codecs; no codec is built in.
class IMsgEncoder {
public:
    virtual ~IMsgEncoder() = default;
    virtual void Encode(IMsgPacket& packet) = 0;
};

class IMsgDecoder {
public:
    virtual ~IMsgDecoder() = default;
    virtual void Decode(IMsgPacket& packet) = 0;
};

}  // namespace Framework
