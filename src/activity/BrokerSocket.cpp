/*
 * Runs the broker session as a small state machine driven by received frames and two per-frame
 * routines. A new connection sends the login; its answer stops the reconnect routine and starts
 * the heartbeat routine, which switches back to reconnecting when a heartbeat stays unanswered.
 * Received bytes are unpacked, parsed and split by type into pushes and answers, which reach the
 * scripts through DelegateAggregator. A kick stops both routines before closing, so nothing
 * reconnects.
 */
#include "activity/BrokerSocket.h"

#include <random>

#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/NetCompress.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"
#include "engine/Time.h"

namespace com::quorrel::tessaly {

namespace {

constexpr std::int32_t kClientModule = 10;
constexpr std::int32_t kAcknowledgementModule = 9000;

double Now() { return engine::Time::realtimeSinceStartup(); }

// The base must be at least 1. The distribution includes both ends, hence base - 1: a base of 8
// draws 0 to 7.
std::int32_t DrawUniform(std::int32_t base) {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<std::int32_t>(0, base - 1)(engine);
}

}  // namespace

// Request and answer share one id, so a single case names both directions. PUSH with 1002 gives
// "请求, cmd_id = 1002(心跳)"; an id without a case keeps the unknown name.
std::string BrokerSocket::GetCmdDesc(std::int32_t commandId, std::int32_t type) {
    const char* name = "未知命令";
    switch (commandId) {
        case C2S_LOGIN: name = "登录"; break;
        case C2S_HEARTBEAT: name = "心跳"; break;
        case C2S_PUSH: name = "后台推送"; break;
        case S2C_KICK_OUT: name = "踢下线"; break;
        case C2S_ACTION: name = "拉取活动"; break;
        case C2S_SOCIAL: name = "社区"; break;
        case C2S_FEED: name = "Feed流"; break;
        case C2S_STATS: name = "经分上报"; break;
        default: break;
    }
    return std::string(type == PUSH ? "请求, " : "响应, ") + "cmd_id = " + std::to_string(commandId) + "(" + name + ")";
}

namespace {

// Changes the value in place. What sits under the key is replaced whole, even an object or array,
// and is not searched further.
void MaskTokens(Json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (key == "access_token") {
                member = "***";
            } else {
                MaskTokens(member);
            }
        }
    } else if (value.is_array()) {
        for (Json& item : value) MaskTokens(item);
    }
}

}  // namespace

std::string BrokerSocket::MaskToken(const std::string& body) {
    std::optional<Json> parsed = ModuleJson::Deserialize(body);
    if (!parsed) return body;
    MaskTokens(*parsed);
    return ModuleJson::Serialize(*parsed);
}

// A field the user data lacks is sent as empty text, so the body has the same keys for each
// player.
std::string BrokerSocket::IdentityBody() {
    const std::shared_ptr<UserData> user = DelegateAggregator::GetUserData();
    if (!user) return {};
    const auto field = [&user](const char* key) { return user->TryGetValue(key).value_or(""); };
    Json body = Json::object();
    body["open_id"] = field("sOpenId");
    body["app_id"] = field("sAppId");
    body["sarea"] = field("sArea");
    body["splatid"] = field("sPlatID");
    body["spartition"] = field("sPartition");
    body["access_token"] = field("sAccessToken");
    body["acctype"] = field("sAcountType");
    body["sroleid"] = field("sRoleId");
    return ModuleJson::Serialize(body);
}

// The debug lines come before the packet check, so they show a script's call even when no packet
// is queued for it.
void BrokerSocket::Send(std::uint32_t callId, const std::string& requestBody, std::int32_t commandId,
                        std::int32_t type, std::int32_t moduleId) {
    PacketPtr packet = BuildPlayerPacket(callId, requestBody, commandId, type, moduleId);
    if (TessalySettings::IsDebug) {
        Logger::Log("客户端" + GetCmdDesc(commandId, type) + " CallId：" + std::to_string(callId));
        Logger::Log(MaskToken(requestBody));
    }
    if (packet == EMPTY_PACKET()) return;
    AbstractTcpClient::Send(std::move(packet));
}

// Login, heartbeats and push acknowledgements draw their ids from one counter, separate from the
// call ids scripts pass to Send. It advances even when no packet is built.
void BrokerSocket::SendIdentity(std::int32_t commandId) {
    std::string body = IdentityBody();
    PacketPtr packet = BuildPlayerPacket(heartbeatCallId_++, body, commandId, PUSH, kClientModule);
    if (packet == EMPTY_PACKET()) return;
    if (TessalySettings::IsDebug) {
        Logger::Log("客户端" + GetCmdDesc(commandId, PUSH) + " 内容：");
        Logger::Log(MaskToken(body));
    }
    AbstractTcpClient::Send(std::move(packet));
}

void BrokerSocket::SendLogin() { SendIdentity(C2S_LOGIN); }

void BrokerSocket::SendHeartbeat() { SendIdentity(C2S_HEARTBEAT); }

// Sent as PULL because it answers the broker's push. The push body travels as a string inside
// "resp", not as nested JSON.
void BrokerSocket::SendPushAcknowledgement(const std::string& head) {
    Json ack = Json::object();
    ack["ret"] = 0;
    ack["err_msg"] = "";
    ack["resp"] = head;
    const std::string body = ModuleJson::Serialize(ack);
    PacketPtr packet = BuildPlayerPacket(heartbeatCallId_++, body, C2S_PUSH, PULL, kAcknowledgementModule);
    if (packet == EMPTY_PACKET()) return;
    if (TessalySettings::IsDebug) {
        Logger::Log("客户端" + GetCmdDesc(C2S_PUSH, PUSH) + " 内容：");
        Logger::Log(body);
    }
    AbstractTcpClient::Send(std::move(packet));
}

void BrokerSocket::CleanBeforeClose() {
    firstPushMessage_.clear();
    SafeStopRoutine(reconnectRoutine_);
    SafeStopRoutine(heartbeatRoutine_);
}

void BrokerSocket::OnConnected() {
    if (TessalySettings::IsDebug) {
        Logger::LogInfo("<color=#00ff00>BrokerSocket 连接成功: " + host_ + " " + Address() + ":" + std::to_string(port_) +
                        "</color>");
    }
    // Being connected does not end a reconnect: that routine runs on until the login is answered,
    // so an unanswered login leads to another attempt.
    SendLogin();
}

void BrokerSocket::OnReceived(const std::uint8_t* content, std::int32_t length) {
    const std::optional<std::string> text =
        length > 0 ? NetCompress::UnCompressToString(content, length) : std::optional<std::string>();
    if (!text || text->empty()) {
        Logger::LogError("收到Broker的返回内容为空或解压失败");
        return;
    }
    const std::optional<Json> frame = ModuleJson::Deserialize(*text);
    // These checks must come before the reads below: the frame is const, so reading a missing key
    // by operator[] would not insert it and is undefined.
    if (!frame || !frame->is_object() || !frame->contains("type") || !frame->contains("cmd_id") ||
        !frame->contains("seq_id")) {
        Logger::LogError("收到Broker错误回包");
        return;
    }
    // A field of the wrong type or a missing "body" throws; catching it here costs that one frame
    // and leaves the connection as it is.
    try {
        const auto type = (*frame)["type"].get<std::int32_t>();
        const auto commandId = (*frame)["cmd_id"].get<std::int32_t>();
        const auto callId = (*frame)["seq_id"].get<std::uint32_t>();
        if (TessalySettings::IsDebug) {
            Logger::Log("服务器" + GetCmdDesc(commandId, type) + " 　CallId：" + std::to_string(callId));
            Logger::Log(*text);
        }
        if (type == PUSH) {
            const Json& body = frame->at("body");
            // Stored before the push is handled, so a script run by it can already read it. Later
            // pushes do not replace it until it is cleared.
            if (firstPushMessage_.empty()) firstPushMessage_ = *text;
            HandlePush(commandId, *text, body.is_object() ? ModuleJson::Serialize(body) : std::string());
        } else if (type == PULL) {
            const Json& body = frame->at("body");
            HandleResponse(callId, commandId,
                           body.is_string() ? std::optional<std::string>(body.get<std::string>()) : std::nullopt);
        }
    } catch (const std::exception& e) {
        // A C++ exception keeps no stack trace: its slot stays empty.
        Logger::LogError("Broker处理回包过程中发生异常: " + ExceptionTypeName(e) + " " + e.what() + " ");
    }
}

void BrokerSocket::HandleResponse(std::uint32_t callId, std::int32_t commandId, const std::optional<std::string>& body) {
    // An answer to any command proves the connection alive, not just one to a heartbeat; pushes do
    // not count.
    hasHeartbeatResponse_ = true;
    switch (commandId) {
        case S2C_LOGIN: EnterHeartbeatState(); break;
        case S2C_ACTION:
        case S2C_SOCIAL:
        case S2C_FEED:
            // The callback carries text only: a body that is no string arrives as empty text.
            DelegateAggregator::ExecuteLuaCallback(callId, body.value_or(std::string()));
            break;
        default: break;
    }
}

void BrokerSocket::HandlePush(std::int32_t commandId, const std::string& text, const std::string& body) {
    if (commandId == S2C_PUSH) {
        // Call id 0 marks a message no script asked for. The script gets the whole frame, while
        // the acknowledgement repeats only its body.
        DelegateAggregator::ExecuteLuaCallback(0, text);
        SendPushAcknowledgement(body);
    } else if (commandId == S2C_KICK_OUT) {
        EnterKickOutState();
    }
}

// HandleResponse has set the response flag before this, so the first step cannot time out; the
// first heartbeat goes out 30 s after the login answer.
void BrokerSocket::EnterHeartbeatState() {
    SafeStopRoutine(reconnectRoutine_);
    lastHeartbeatTime_ = Now();
    SafeStartRoutine(heartbeatRoutine_, [this] { return HeartbeatStep(); });
}

// With a heartbeat sent at 100 s, no answer by 105 s starts reconnecting; an answer in time leads
// to the next heartbeat at 130 s.
engine::Wait BrokerSocket::HeartbeatStep() {
    const double now = Now();
    const double elapsed = now - lastHeartbeatTime_;
    if (!hasHeartbeatResponse_ && elapsed >= HEARTEART_TIMEOUT) {
        // This step runs inside that routine, so the handle is emptied first and
        // EnterReconnectState finds nothing to stop; Done then ends the routine.
        heartbeatRoutine_ = {};
        EnterReconnectState();
        return engine::Wait::Done();
    }
    if (elapsed >= HEARTBEAT_INTERVAL) {
        lastHeartbeatTime_ = now;
        hasHeartbeatResponse_ = false;
        if (TessalySettings::PauseSocketSending) {
            // With sending paused no answer can come, so the flag is set to keep the 5 s timeout
            // from firing.
            hasHeartbeatResponse_ = true;
        } else {
            SendHeartbeat();
        }
    }
    return engine::Wait::NextFrame();
}

void BrokerSocket::EnterReconnectState() {
    retryCount_ = 0;
    SafeStopRoutine(heartbeatRoutine_);
    SafeStartRoutine(reconnectRoutine_, [this] { return ReconnectStep(); });
}

// Waits are measured from the last attempt, not from the loss: if that attempt was 300 s ago, the
// first step connects at once. The random part is drawn anew on each step.
engine::Wait BrokerSocket::ReconnectStep() {
    const double now = Now();
    const double elapsed = now - lastReconnectTime_;
    // Retry counts 0 to 3 give bases 8, 16, 32 and 64 s, after which the count wraps to 0; the
    // random part adds less than one more base.
    const std::int32_t base = 1 << (retryCount_ + 3);
    const std::int32_t r = draw_ ? draw_(base) : DrawUniform(base);
    if (elapsed > base + r) {
        retryCount_ = (retryCount_ + 1) % 4;
        lastReconnectTime_ = now;
        Connect(host_, port_, {});
    }
    return engine::Wait::NextFrame();
}

void BrokerSocket::EnterKickOutState() {
    firstPushMessage_.clear();
    SafeStopRoutine(reconnectRoutine_);
    SafeStopRoutine(heartbeatRoutine_);
    Close();
}

}  // namespace com::quorrel::tessaly
