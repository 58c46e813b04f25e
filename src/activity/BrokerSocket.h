// The activity module's long-lived connection to its broker: it logs in with the player's identity,
// sends a heartbeat every 30 seconds, hands pushes and answers to script calls on to the module's
// scripts, acknowledges pushes, obeys a kick, and reconnects with a growing, randomised delay when
// a heartbeat goes unanswered. The clock is the engine's real-time clock. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "activity/AbstractTcpClient.h"

namespace com::quorrel::tessaly {

class BrokerSocket : public AbstractTcpClient {
    KIV_TYPE(BrokerSocket, AbstractTcpClient, "com.quorrel.tessaly.BrokerSocket")
public:
    static constexpr std::int32_t PUSH = 1;
    static constexpr std::int32_t PULL = 2;
    static constexpr std::int32_t HEARTBEAT_INTERVAL = 30;
    static constexpr std::int32_t HEARTEART_TIMEOUT = 5;
    static constexpr std::int32_t C2S_LOGIN = 1001, S2C_LOGIN = 1001;
    static constexpr std::int32_t C2S_HEARTBEAT = 1002, S2C_HEARTBEAT = 1002;
    static constexpr std::int32_t C2S_PUSH = 1003, S2C_PUSH = 1003;
    static constexpr std::int32_t S2C_KICK_OUT = 1004;
    static constexpr std::int32_t C2S_ACTION = 9000, S2C_ACTION = 9000;
    static constexpr std::int32_t C2S_SOCIAL = 9001, S2C_SOCIAL = 9001;
    static constexpr std::int32_t C2S_FEED = 9002, S2C_FEED = 9002;
    static constexpr std::int32_t C2S_STATS = 5001, S2C_STATS = 5001;

    // Builds the packet around a body under the caller's call id and queues it; nothing without a
    // player (no user data or no open id).
    void Send(std::uint32_t callId, const std::string& requestBody, std::int32_t commandId, std::int32_t type,
              std::int32_t moduleId);
    using AbstractTcpClient::Send;

    const std::string& GetFirstPushMessage() const { return firstPushMessage_; }
    // Forgets the first push and stops both routines.
    void CleanBeforeClose() override;

    // "请求, " or "响应, " by type, then "cmd_id = {id}({name})".
    static std::string GetCmdDesc(std::int32_t commandId, std::int32_t type);
    // The body text with every "access_token" value, at any depth, replaced by "***", for debug
    // lines; a text that is not JSON stays as it is.
    static std::string MaskToken(const std::string& body);

    // Tests: the draw of the reconnect delay's random part, an integer in [0, base).
    void SetRandomForTesting(std::function<std::int32_t(std::int32_t base)> draw) { draw_ = std::move(draw); }
    bool HeartbeatRunning() const { return static_cast<bool>(heartbeatRoutine_); }
    bool ReconnectRunning() const { return static_cast<bool>(reconnectRoutine_); }
    std::int32_t RetryCount() const { return retryCount_; }

protected:
    void OnConnected() override;
    void OnReceived(const std::uint8_t* content, std::int32_t length) override;

private:
    void SendLogin();
    void SendHeartbeat();
    void SendIdentity(std::int32_t commandId);
    void SendPushAcknowledgement(const std::string& head);
    void HandleResponse(std::uint32_t callId, std::int32_t commandId, const std::optional<std::string>& body);
    void HandlePush(std::int32_t commandId, const std::string& text, const std::string& body);
    void EnterHeartbeatState();
    void EnterReconnectState();
    void EnterKickOutState();
    engine::Wait HeartbeatStep();
    engine::Wait ReconnectStep();
    // The login and heartbeat body; empty without user data.
    static std::string IdentityBody();

    std::int32_t retryCount_ = 0;
    bool hasHeartbeatResponse_ = false;
    std::uint32_t heartbeatCallId_ = 0;
    engine::RoutineHandle heartbeatRoutine_;
    double lastHeartbeatTime_ = 0;
    double lastReconnectTime_ = 0;
    engine::RoutineHandle reconnectRoutine_;
    std::string firstPushMessage_;
    std::function<std::int32_t(std::int32_t)> draw_;
};

}  // namespace com::quorrel::tessaly
