// The activity module's connection to its report service. Every module error or figure becomes
// one command-5000 packet whose body names the player, the text (with the environment prefix and
// the device description) and the report id and type. Connected once at start-up and reconnected
// by the next report after a failure or after more than 20 seconds without an answer. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "activity/AbstractTcpClient.h"

namespace com::quorrel::tessaly {

class ObelSocket : public AbstractTcpClient {
    KIV_TYPE(ObelSocket, AbstractTcpClient, "com.quorrel.tessaly.ObelSocket")
public:
    static constexpr std::int32_t QNM2_TYPE_LITERALS = 2;
    static constexpr std::int32_t RECONNECT_INTERVAL = 20;
    static constexpr std::int32_t MAX_PACKET_LENGTH = 4096;
    static constexpr std::int32_t C2S_LOG = 5000;
    // The module's version number as the device description gives it.
    static constexpr int kTessalyVersion = 6;

    // Builds and queues one report; nothing without a player (no user data or no open id).
    void Report(const std::string& error, std::int32_t id, std::int32_t type);
    // A script's own packet around its body and command.
    void Send(const std::string& requestBody, std::int32_t commandId);
    using AbstractTcpClient::Send;

    std::int32_t CallId() const { return callId_; }
    // "[PRODUCT]" or "[TEST]", fixed at first use.
    const std::string& Prefix();
    // "|TessalyVersion=6&DeviceModel=…&IP=…", fixed at first use.
    const std::string& SystemInfo();

protected:
    const std::uint8_t* SerializePacket(Packet& packet, std::int32_t& packetDataLength) override;
    void OnConnected() override;
    void OnReceived(const std::uint8_t* content, std::int32_t length) override;

private:
    // The packet around a body, or EMPTY_PACKET without a player.
    PacketPtr BuildPacket(std::string body, std::int32_t commandId);

    std::int32_t callId_ = 0;
    double lastReceivedTime_ = 0;
    std::string systemInfo_;
    std::string prefix_;
};

}  // namespace com::quorrel::tessaly
